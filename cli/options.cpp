// The options as CLI11 parses them: the shape checked first, each value
// option's value joined to it, then the ties between them checked.
#include "cli/options.h"

#include <algorithm>

#include <CLI/CLI.hpp>

#include "cli/help.h"
#include "cli/option_ties.h"
#include "header/print.h"
#include "version.h"

namespace kalimber {
namespace {

// Each value option's value joined to it (--shift=-1h), so that a value
// that starts with - is never read as an option.
std::vector<std::string> JoinValues(const std::vector<std::string>& arguments) {
    // Returns the arguments with each value option and its value made one word; all other words
    // are copied in order.
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // The "--" itself and every word after it are copied as they stand, so a path that
            // starts with - stays a path.
            joined.insert(joined.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
            break;
        }
        // Only an exact spelling matches, such as "--shift" or "-o". A word that is already
        // joined, like --shift=-1h, is copied as it is.
        const auto valueOption = std::find_if(OptionTable.begin(), OptionTable.end(), [&](const OptionSpelling& o) {
            return o.Value != nullptr && (argument == o.Long || (o.Short != 0 && argument == std::string{'-', o.Short}));
        });
        const bool value = valueOption != OptionTable.end();
        if (value && i + 1 < arguments.size()) {
            // ["--shift", "-1h"] becomes "--shift=-1h", and ["-o", "x.wav"] becomes
            // "--output=x.wav", under the long spelling. A value option with nothing after it is
            // kept alone, but MisspelledOption has refused that already.
            joined.push_back(std::string(valueOption->Long) + "=" + arguments[++i]);
        } else {
            joined.push_back(argument);
        }
    }
    return joined;
}

}  // namespace

// The order is: shape check, CLI11 parse of the joined words, which options were given, then
// TieOptions. It returns -1 where the run goes on, else an exit status.
int ParseCommandLine(const std::vector<std::string>& arguments, CommandLineOptions& options) {
    // The shape first, so that every usage error is told in the tool's words.
    if (const std::string wrong = MisspelledOption(arguments); !wrong.empty()) {
        return TellUsageError(wrong);
    }
    CLI::App app{"Shows and checks the headers of receiver recordings, and patches their centre "
                 "frequency and bandwidth.\nWithout arguments it runs ToDoWave.txt in the working folder.",
                 "kalimber"};
    const std::string version =
        "kalimber " + std::to_string(VersionMajor) + "." + std::to_string(VersionMinor);
    // A path such as /data/rec.wav is a path on every system, never a /option.
    app.allow_windows_style_options(false);
    // The help is a text of its own; the parser only finds the flag.
    app.set_help_flag("-h,--help");
    // The version flag ends the parse with CallForVersion, caught below to print this text.
    app.set_version_flag("-V,--version", version);
    // given receives the flags and values that TieOptions still reads or checks. options receives
    // directly those it keeps as they are.
    GivenOptions given;
    app.add_flag("--json", given.Json);
    app.add_flag("--csv", given.Csv);
    app.add_flag("--svg", given.Svg);
    app.add_flag("--brief", given.Brief);
    app.add_flag("--sigmf", options.Sigmf);
    app.add_flag("--waterfall", options.Waterfall);
    // A pointer is kept for each option whose presence counts, so its count() can be read after
    // the parse.
    CLI::Option* fftOption = app.add_option("--fft", given.FftText)->type_name("N");
    CLI::Option* widthOption = app.add_option("--width", given.WidthText)->type_name("PX");
    CLI::Option* heightOption = app.add_option("--height", given.HeightText)->type_name("PX");
    CLI::Option* spanOption = app.add_option("--span", given.SpanText)->type_name("FROM..TO");
    // --peak goes straight into the waterfall's settings, but its pointer is kept so that --peak
    // without --waterfall can be refused.
    CLI::Option* peakOption = app.add_flag("--peak", options.Spectrum.Settings.Peak);
    CLI::Option* dbOption = app.add_option("--db", given.DbText)->type_name("LOW:HIGH");
    CLI::Option* cutOption = app.add_option("--cut", given.CutText)->type_name("FROM..TO");
    CLI::Option* outputOption = app.add_option("--output", options.Cut.Out)->type_name("OUT");
    CLI::Option* forceOption = app.add_flag("--force", options.Cut.Force);
    CLI::Option* bandOption = app.add_option("--band", given.BandText)->type_name("LOW:HIGH");
    CLI::Option* rateOption = app.add_option("--rate", given.RateText)->type_name("HZ");
    CLI::Option* floatOption = app.add_flag("--float", options.Cut.Float);
    app.add_flag("-r,--recursive", options.Recursive);
    app.add_flag("-q,--quiet", options.Quiet);
    CLI::Option* cf = app.add_option("--cf", given.CenterFreqText)->type_name("HZ");
    CLI::Option* bw = app.add_option("--bw", given.BandwidthText)->type_name("HZ");
    // Without extra args each --set takes one word, so a repeated --set adds to the list in order
    // and never swallows a following PATH.
    app.add_option("--set", given.Sets)->type_name("FIELD=VALUE")->allow_extra_args(false);
    app.add_option("--where", given.Wheres)->type_name("FIELD=VALUE")->allow_extra_args(false);
    CLI::Option* shiftOption = app.add_option("--shift", given.ShiftText)->type_name("DURATION");
    CLI::Option* startOption = app.add_option("--start", given.StartText)->type_name("TIME");
    app.add_flag("--stop-from-duration", options.Edits.StopFromDuration);
    app.add_flag("--relink", options.Edits.Relink);
    app.add_flag("--fix-sizes", options.Edits.FixSizes);
    CLI::Option* logOption = app.add_option("--log", options.LogPath)->type_name("FILE");
    CLI::Option* undoOption = app.add_option("--undo", options.UndoLog)->type_name("LOG");
    CLI::Option* dryRun = app.add_flag("--dry-run", options.DryRun);
    CLI::Option* keepTime = app.add_flag("-P,--preserve-mtime", options.PreserveMtime);
    app.add_flag("--chain", options.Chain);
    CLI::Option* maxGapOption = app.add_option("--max-gap", given.MaxGapText)->type_name("MS");
    CLI::Option* summary = app.add_flag("--summary", options.Summary);
    // Read into a local flag and turned into options.Times after the parse.
    bool utc = false;
    app.add_flag("--utc", utc);
    app.add_flag("--no-follow", options.NoFollow);
    // Not required here: an unknown option is told as such, before a missing PATH.
    app.add_option("PATH", options.Paths);
    try {
        // CLI11 takes a list of arguments last first.
        const std::vector<std::string> joined = JoinValues(arguments);
        std::vector<std::string> reversed(joined.rbegin(), joined.rend());
        // The vector form of parse, fed the joined words.
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // The help text is printed whole and the run ends with ExitOk, before any ties are
        // checked.
        Print("%s", HelpText);
        return ExitOk;
    } catch (const CLI::CallForVersion&) {
        Print("%s\n", version.c_str());
        return ExitOk;
    } catch (const CLI::ParseError&) {
        // The shape was checked: the parser's own text would only puzzle.
        return TellUsageError("the options cannot be read as given");
    }
    // Presence comes from count(), not the value, so an option counts as given whatever its value
    // reads as.
    given.CenterFreq = cf->count() > 0;
    given.Bandwidth = bw->count() > 0;
    given.Shift = shiftOption->count() > 0;
    given.Start = startOption->count() > 0;
    given.Log = logOption->count() > 0;
    given.Undo = undoOption->count() > 0;
    given.MaxGap = maxGapOption->count() > 0;
    given.DryRun = dryRun->count() > 0;
    given.PreserveMtime = keepTime->count() > 0;
    given.Summary = summary->count() > 0;
    given.Fft = fftOption->count() > 0;
    given.Width = widthOption->count() > 0;
    given.Height = heightOption->count() > 0;
    given.Span = spanOption->count() > 0;
    given.Peak = peakOption->count() > 0;
    given.Db = dbOption->count() > 0;
    given.Cut = cutOption->count() > 0;
    given.Output = outputOption->count() > 0;
    given.Force = forceOption->count() > 0;
    given.Band = bandOption->count() > 0;
    given.Rate = rateOption->count() > 0;
    given.Float = floatOption->count() > 0;
    options.Times = utc ? Clock::Utc : Clock::Stored;
    // The arguments as typed, not the joined list, are passed on, because CheckPathsOfAWrite looks
    // for a number and its unit written apart.
    return TieOptions(arguments, given, options);
}

}  // namespace kalimber
