// The command line's shape, checked before it is parsed: every option the
// tool knows, each spelled once where it is not repeatable, each value there.
#include <algorithm>

#include "cli/options.h"
#include "console/progress.h"

namespace kalimber {

// Every usage error ends with this line, after the message itself.
constexpr const char* kUsageHint = "Try 'kalimber --help'.";

// Tells the message and the hint, then returns ExitUsage, which every caller passes up unchanged
// as the run's exit status; the ties tell "go on" by -1 instead.
int TellUsageError(const std::string& message) {
    Console before;  // told before any progress line is drawn
    TellError(before, message);
    TellLine(before, kUsageHint);
    return ExitUsage;
}

// Only an option whose value is spelled FIELD=VALUE in OptionTable may be given more than once;
// here that is --set and --where. A new repeatable option needs that value name, or a change here.
bool Repeatable(const OptionSpelling& option) {
    return option.Value != nullptr && std::string_view(option.Value) == "FIELD=VALUE";
}

// Each row is the short letter (0 where there is none), the long spelling, and the value's name,
// or nullptr for a flag. MisspelledOption, JoinValues and CheckPathsOfAWrite all read it, so it
// must match the options that ParseCommandLine gives CLI11.
const std::vector<OptionSpelling> OptionTable = {
    {0, "--json", nullptr},     {0, "--csv", nullptr},          {0, "--svg", nullptr},
    {0, "--brief", nullptr},    {0, "--sigmf", nullptr},
    {0, "--waterfall", nullptr}, {0, "--fft", "N"},         {0, "--width", "PX"},
    {0, "--height", "PX"},      {0, "--span", "FROM..TO"},      {0, "--peak", nullptr},     {0, "--db", "LOW:HIGH"},
    {0, "--cut", "FROM..TO"},   {'o', "--output", "OUT"},       {0, "--force", nullptr},
    {0, "--band", "LOW:HIGH"},  {0, "--rate", "HZ"},            {0, "--float", nullptr},
    {'q', "--quiet", nullptr},  {'r', "--recursive", nullptr},  {0, "--cf", "HZ"},
    {0, "--bw", "HZ"},          {0, "--set", "FIELD=VALUE"},    {0, "--shift", "DURATION"},
    {0, "--start", "TIME"},     {0, "--stop-from-duration", nullptr}, {0, "--relink", nullptr},
    {0, "--fix-sizes", nullptr}, {0, "--where", "FIELD=VALUE"},
    {0, "--log", "FILE"},       {0, "--undo", "LOG"},
    {0, "--dry-run", nullptr},  {'P', "--preserve-mtime", nullptr},
    {0, "--chain", nullptr},    {0, "--max-gap", "MS"},         {0, "--summary", nullptr},
    {0, "--utc", nullptr},      {0, "--no-follow", nullptr},
    {'h', "--help", nullptr},   {'V', "--version", nullptr},
};

// Returns the first fault in the shape as a message, or "" where there is none. It keeps the table
// rows of the value options seen so far, so that one given twice can be found.
std::string MisspelledOption(const std::vector<std::string>& arguments) {
    std::vector<const OptionSpelling*> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            break;  // paths only from here on
        }
        if (argument.size() < 2 || argument[0] != '-') {
            continue;  // a path, or - alone
        }
        // A short option with a value (-o OUT) stands alone, its value apart.
        const auto shortValue = std::find_if(OptionTable.begin(), OptionTable.end(), [&](const OptionSpelling& o) {
            return o.Value != nullptr && o.Short != 0 && argument.size() >= 2 && argument[1] == o.Short;
        });
        // For -ofile.wav the letter o is a value option with more after it, so the value is
        // refused as glued on; a bare -o goes on below as --output.
        if (argument[1] != '-' && shortValue != OptionTable.end() && argument.size() > 2) {
            return std::string("-") + shortValue->Short + " takes its value apart: -" + shortValue->Short + " " +
                   shortValue->Value;
        }
        // Here no value option has this letter. Each letter is checked in turn: -rq passes, -ro is
        // refused because o takes a value, and -q=x is refused at '=' because -q takes none.
        if (argument[1] != '-' && shortValue == OptionTable.end()) {
            // One or more short flags: -q, -rq.
            for (std::size_t k = 1; k < argument.size(); ++k) {
                const auto known = std::find_if(OptionTable.begin(), OptionTable.end(),
                                               [&](const OptionSpelling& o) { return o.Short == argument[k]; });
                if (argument[k] == '=' && k > 1) {
                    return std::string("-") + argument[k - 1] + " takes no value";
                }
                if (known == OptionTable.end()) {
                    return "unknown option '-" + argument.substr(k, 1) + "'";
                }
                if (known->Value != nullptr) {
                    return std::string("-") + known->Short + " takes its value apart: -" + known->Short + " " +
                           known->Value;
                }
            }
            continue;
        }
        const std::size_t equals = argument[1] == '-' ? argument.find('=') : std::string::npos;
        // A bare short value option such as -o is named by its long spelling, so the messages and
        // the repeat check below treat -o and --output as one option.
        const std::string name = argument[1] == '-' ? argument.substr(0, equals) : std::string(shortValue->Long);
        const auto known = std::find_if(OptionTable.begin(), OptionTable.end(),
                                       [&](const OptionSpelling& o) { return name == o.Long; });
        if (known == OptionTable.end()) {
            return "unknown option '" + name + "'";
        }
        if (known->Value == nullptr) {
            if (equals != std::string::npos) {
                return name + " takes no value";
            }
            continue;
        }
        // The check compares pointers into OptionTable, so -o a.wav together with --output=b.wav
        // counts as given twice.
        if (std::find(given.begin(), given.end(), &*known) != given.end() && !Repeatable(*known)) {
            return name + " is given twice";
        }
        given.push_back(&*known);
        // A value missing, or given empty (--cf '', --cf=): the option is named.
        if ((equals == std::string::npos && ++i == arguments.size()) ||
            (equals == std::string::npos ? arguments[i] : argument.substr(equals + 1)).empty()) {
            // The ++i above steps past a value given apart, so the -1h of --shift -1h is not
            // scanned as an option on the next turn.
            return name + " needs a value (" + known->Value + ")";
        }
    }
    // An empty string means the shape holds and parsing may go on.
    return "";
}

}  // namespace kalimber
