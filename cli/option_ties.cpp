// The checks that tie the options together once they are parsed: which go
// with which, the values read in their forms, and the PATHs of a write.
#include "cli/option_ties.h"

#include "cli/mode_ties.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "cli/edit_options.h"
#include "session/calendar.h"
#include "session/field_values.h"
#include "platform/platform.h"
#include "session/path_walk.h"

namespace kalimber {
namespace {

// A word that is a unit on its own: a slip such as --cf 7050 kHz.
bool IsUnit(std::string_view word) {
    // The units are all lower case and are matched after the word is folded to lower case.
    static constexpr std::string_view kUnits[] = {"hz", "khz", "mhz", "ghz", "k", "m", "g", "ms", "s", "min", "h", "d"};
    std::string folded(word);
    // Only ASCII A to Z are folded, so kHz, KHZ and khz all match "khz".
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return std::find(std::begin(kUnits), std::end(kUnits), folded) != std::end(kUnits);
}


}  // namespace

// A write never starts on doubt: every PATH must name something before the
// first file is written, or nothing is. A PATH that is a unit comes from a
// number and its unit written apart, and the option it belongs to is named.
int CheckPathsOfAWrite(const std::vector<std::string>& arguments, const std::vector<std::string>& paths) {
    // Stops at the first PATH that names nothing, so one usage error is told and no file has been
    // touched.
    for (const std::string& path : paths) {
        if (NamesSomething(path)) {
            continue;
        }
        // A word that is not a unit is a plain missing file.
        if (!IsUnit(path)) {
            return TellUsageError("'" + path + "' is no file or folder; nothing is written");
        }
        // The frequency just before it, as --cf 7050 or --cf=7050, with the
        // unit where the two make one.
        const auto at = std::find(arguments.begin(), arguments.end(), path);
        std::string option;
        std::string value;
        // std::find gives the first argument equal to the unit. Where that is the first argument,
        // there is no option before it, and the general message below is told.
        if (at != arguments.begin()) {
            const std::string& before = *(at - 1);
            const std::size_t equals = before.find('=');
            // Joined form: for --cf=7050 kHz, before is "--cf=7050", so the option is "--cf" and
            // the value is "7050".
            if (before.rfind("--", 0) == 0 && equals != std::string::npos) {
                option = before.substr(0, equals);
                value = before.substr(equals + 1);
            } else if (at - arguments.begin() >= 2) {
                // Apart form: for --cf 7050 kHz, the option is "--cf" and the value is "7050".
                // These are the arguments as typed, so both forms can occur.
                option = *(at - 2);
                value = before;
            }
        }
        // Only an option whose value is named HZ in the table counts as a frequency: --cf, --bw
        // and --rate.
        const bool frequency = std::any_of(OptionTable.begin(), OptionTable.end(), [&](const OptionSpelling& o) {
            return option == o.Long && o.Value != nullptr && std::string_view(o.Value) == "HZ";
        });
        std::uint32_t hertz = 0;
        // The value and the unit are read again as one word, "7050kHz". Only where that reads as
        // hertz is the joined spelling suggested; otherwise the general unit message is told.
        if (frequency && ReadHertz(value + path, hertz) == HertzReading::Value) {
            return TellUsageError("'" + path + "' is not a file: did you mean " + option + " " + value + path + "?");
        }
        return TellUsageError("'" + path + "' is not a file but a unit, apart from its number; nothing is written");
    }
    return -1;
}

// The checks run in order and return at the first that fails. Mode options come first, a cut
// returns from TieCut, and output forms, logs, edits and paths follow.
int TieOptions(const std::vector<std::string>& arguments, const GivenOptions& asGiven, CommandLineOptions& options) {
    // --no-follow is refused with --cut or --sigmf, and wherever neither --svg nor --waterfall is
    // given.
    if (options.NoFollow && (asGiven.Cut || options.Sigmf || !(asGiven.Svg || options.Waterfall))) {
        return TellUsageError("--no-follow draws the files given alone; it goes with --svg or --waterfall");
    }
    // The first cut-only option given is named, in the order -o, --force, --rate, --float.
    if (!asGiven.Cut && (asGiven.Output || asGiven.Force || asGiven.Rate || asGiven.Float)) {
        return TellUsageError(std::string(asGiven.Output ? "-o" : asGiven.Force ? "--force"
                                          : asGiven.Rate ? "--rate" : "--float") + " needs --cut");
    }
    if (!asGiven.Cut && !options.Waterfall && asGiven.Band) {
        return TellUsageError("--band needs --cut or --waterfall");
    }
    // A cut returns here, so none of the later checks run for it. TieCut itself refuses report
    // forms and edits, and reads --max-gap.
    if (asGiven.Cut) {
        if (asGiven.Fft || asGiven.Width || asGiven.Height || asGiven.Peak || asGiven.Db || asGiven.Span) {
            return TellUsageError("--cut writes a new recording; the waterfall's options do not go with it");
        }
        return TieCut(arguments, asGiven, options);
    }
    if (!options.Waterfall && (asGiven.Fft || asGiven.Width || asGiven.Height || asGiven.Peak || asGiven.Db ||
                               asGiven.Span)) {
        // Names the first waterfall option given, in the order checked here.
        return TellUsageError(std::string(asGiven.Fft      ? "--fft"
                                          : asGiven.Width  ? "--width"
                                          : asGiven.Height ? "--height"
                                          : asGiven.Peak   ? "--peak"
                                          : asGiven.Span   ? "--span"
                                                           : "--db") +
                              " needs --waterfall");
    }
    // TieWaterfall reads the picture's values into options.Spectrum and returns -1 when they all
    // hold.
    if (options.Waterfall) {
        if (const int status = TieWaterfall(asGiven, options); status >= 0) {
            return status;
        }
    }
    // From here a waterfall is the picture of --svg.
    GivenOptions given = asGiven;
    // The copy leaves the caller's flags untouched. From here the form exclusions, and the later
    // refusal of a patch or --summary with --svg, also apply to --waterfall.
    given.Svg = given.Svg || options.Waterfall;
    if (given.Json && given.Csv) {
        return TellUsageError("--json excludes --csv");
    }
    if (given.Svg && (given.Json || given.Csv)) {
        return TellUsageError(std::string("--svg excludes ") + (given.Json ? "--json" : "--csv"));
    }
    if (given.Brief && (given.Json || given.Csv || given.Svg)) {
        return TellUsageError(std::string("--brief excludes ") + (given.Json ? "--json" : given.Csv ? "--csv" : "--svg"));
    }
    // given now has Svg set for a waterfall, but TieWaterfall has already refused --sigmf
    // alongside it.
    if (options.Sigmf) {
        if (const int status = TieSigmf(given, options); status >= 0) {
            return status;
        }
    }
    const bool undo = given.Undo;
    // A log is a regular file: a FIFO would block the run for good, a device
    // such as /dev/zero would never end, a folder is no log.
    for (const auto& [option, path] : {std::pair{"--log", &options.LogPath}, std::pair{"--undo", &options.UndoLog}}) {
        if (path->empty()) {
            continue;
        }
        std::error_code error;
        // The error_code form never throws. A path that cannot be read, or does not yet exist,
        // passes; only an existing thing that is not a regular file is refused, such as /dev/zero
        // or a folder.
        const std::filesystem::file_status status = std::filesystem::status(PathFromText(*path), error);
        if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            return TellUsageError(std::string(option) + ": '" + *path + "' is not a regular file");
        }
    }
    // --undo names its files through the log, so PATHs are refused with it, and their absence is
    // no error.
    if (undo && !options.Paths.empty()) {
        return TellUsageError("--undo takes its files from the log; no PATH goes with it");
    }
    if (options.Paths.empty() && !undo) {
        return TellUsageError("no PATH given");
    }
    // --cf and --bw reach ReadSettings as nullptr when not given. It fills options.Edits.Sets and
    // returns a status of 0 or more on a usage error.
    if (const int status = ReadSettings(given.Sets, given.CenterFreq ? &given.CenterFreqText : nullptr,
                                        given.Bandwidth ? &given.BandwidthText : nullptr, options.Edits.Sets);
        status >= 0) {
        return status;
    }
    if (const int status = ReadWheres(given.Wheres, options.Wheres); status >= 0) {
        return status;
    }
    Repairs& edits = options.Edits;
    // The reading is stored and tested in one step, so a reading that tests false is told as an
    // error.
    if (given.Shift && !(edits.ShiftMs = ReadDuration(given.ShiftText))) {
        return TellUsageError("--shift: '" + given.ShiftText +
                          "' is not a duration in whole milliseconds (+1h, -1h30min, +2.5s, -250ms or -01:30:00)");
    }
    if (given.Start && !(edits.Start = ReadTime(given.StartText))) {
        return TellUsageError("--start: '" + given.StartText + "' is not a time YYYY-MM-DDTHH:MM:SS[.mmm] on a real date from 1601 to 30827");
    }
    const bool patch = Patches(options);
    // An edit keeps the headers' own clock, so --utc is refused wherever Patches reports a patch.
    if (patch && options.Times == Clock::Utc) {
        return TellUsageError("--utc shows and takes times in UTC in a report, a picture or a cut; an edit takes and "
                              "writes them as the headers store them");
    }
    if (undo && (patch && (!edits.Sets.empty() || edits.ShiftMs || edits.Start || edits.StopFromDuration ||
                           edits.Relink || edits.FixSizes))) {
        return TellUsageError("--undo takes its edits from the log; no other edit goes with it");
    }
    if (undo && (!options.Wheres.empty() || options.Chain || options.Recursive)) {
        return TellUsageError("--undo takes the files of the log as it names them; --where, --chain and -r do not go with it");
    }
    if (given.Log && !patch) {
        return TellUsageError("--log needs an edit or --undo");
    }
    // These edits move a recording's times, so none of them may be combined with a --set of a Time
    // field.
    const bool moves = edits.ShiftMs || edits.Start || edits.StopFromDuration;
    for (const FieldSetting& setting : edits.Sets) {
        const std::string name = FieldName(*setting.Row);
        const FieldKind kind = setting.Row->Kind;
        if (moves && kind == FieldKind::Time) {
            return TellUsageError("--set " + name + "= excludes " +
                              (edits.ShiftMs ? "--shift" : edits.Start ? "--start" : "--stop-from-duration"));
        }
        if (edits.Relink && kind == FieldKind::Text) {
            return TellUsageError("--set " + name + "= excludes --relink");
        }
    }
    if (edits.ShiftMs && edits.Start) {
        return TellUsageError("--shift excludes --start");
    }
    if (edits.Relink && options.Chain) {
        return TellUsageError("--relink writes the links that --chain follows; the two do not go together");
    }
    // Read here for every mode but a cut, which reads --max-gap in TieCut.
    if (given.MaxGap && !ParseMaxGap(given.MaxGapText, options.MaxGapMs)) {
        return TellUsageError("--max-gap: '" + given.MaxGapText + "' is not a whole number of milliseconds from 0 to " +
                          std::to_string(MaxGapLimitMs));
    }
    constexpr const char* kEdits =
        "an edit (--cf, --bw, --set, --shift, --start, --stop-from-duration, --relink, --fix-sizes or --undo)";
    // --dry-run is also taken by --sigmf, as well as by an edit.
    if (given.DryRun && !patch && !options.Sigmf) {
        return TellUsageError(std::string("--dry-run needs ") + kEdits);
    }
    if (given.PreserveMtime && !patch) {
        return TellUsageError(std::string("--preserve-mtime needs ") + kEdits);
    }
    if (given.Svg && patch) {
        return TellUsageError("--svg draws a report; a patch writes text or --json");
    }
    if (given.Svg && given.Summary) {
        return TellUsageError("--svg draws every file; --summary does not go with it");
    }
    // The picture is of the chains, with or without --chain; and of the
    // subfolders' chains with -r.
    options.Chain = options.Chain || given.Svg;
    if (given.MaxGap && !options.Chain && !edits.Relink) {
        return TellUsageError("--max-gap needs --chain or --relink");
    }
    if (!options.Wheres.empty() && options.Chain && !patch) {
        return TellUsageError("--where picks the files of a patch or a report; a chain is shown whole");
    }
    if (given.Summary && (!options.Chain || patch)) {
        return TellUsageError("--summary goes with --chain, without a patch");
    }
    // -r goes with --chain only for a picture or --sigmf.
    if (options.Chain && options.Recursive && !given.Svg && !options.Sigmf) {
        return TellUsageError("--chain follows links within one folder; -r does not go with it");
    }
    if (patch && (given.Csv || given.Brief)) {
        return TellUsageError(std::string(given.Csv ? "--csv" : "--brief") + " reports; a patch writes text or --json");
    }
    // Paths are checked only for a patch; --undo has none, as refused above.
    if (patch && !undo) {
        if (const int status = CheckPathsOfAWrite(arguments, options.Paths); status >= 0) {
            return status;
        }
    }
    // The exclusions above leave at most one of these set, so the order of the tests only makes
    // Text the form where none was given.
    options.Format = given.Json    ? OutputFormat::Json
                     : given.Csv   ? OutputFormat::Csv
                     : given.Svg   ? OutputFormat::Svg
                     : given.Brief ? OutputFormat::Brief
                                   : OutputFormat::Text;
    // -1: the command line holds together, and the run goes on.
    return -1;
}
}  // namespace kalimber
