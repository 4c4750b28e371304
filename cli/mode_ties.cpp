// The ties of the sample modes: --sigmf, --waterfall and --cut, each with the
// options it takes and its values read in their forms.
#include "cli/mode_ties.h"

#include <algorithm>
#include <thread>

#include "cli/edit_options.h"
#include "session/calendar.h"
#include "session/field_values.h"

namespace kalimber {
namespace {

// FROM..TO of option: two TIMEs on the clock of --utc (the headers' own by
// default), FROM before TO.
int ReadRange(const char* option, const std::string& text, std::int64_t& fromMs, std::int64_t& toMs) {
    const std::size_t dots = text.find("..");
    const std::optional<TimeStamp> from = dots == std::string::npos ? std::nullopt : ReadTime(text.substr(0, dots));
    const std::optional<TimeStamp> to = dots == std::string::npos ? std::nullopt : ReadTime(text.substr(dots + 2));
    const std::optional<Millis> fromAt = from ? StampInstant(*from) : std::nullopt;
    const std::optional<Millis> toAt = to ? StampInstant(*to) : std::nullopt;
    const std::string shown = std::string(option) + ": '" + text + "' ";
    if (!fromAt || !toAt) {
        return TellUsageError(shown + "is not FROM..TO, two times YYYY-MM-DDTHH:MM:SS[.mmm] on real dates");
    }
    fromMs = fromAt->time_since_epoch().count();
    toMs = toAt->time_since_epoch().count();
    if (toMs == fromMs) {
        return TellUsageError(shown + "holds no time: FROM and TO are the same");
    }
    if (toMs < fromMs) {
        return TellUsageError(shown + "ends before it starts");
    }
    return -1;
}

// LOW:HIGH of option: two HZ, LOW below HIGH.
int ReadBand(const char* option, const std::string& text, std::uint32_t& low, std::uint32_t& high) {
    const std::size_t colon = text.find(':');
    const bool read = colon != std::string::npos && ReadHertz(text.substr(0, colon), low) == HertzReading::Value &&
                      ReadHertz(text.substr(colon + 1), high) == HertzReading::Value;
    if (!read || low >= high) {
        return TellUsageError(std::string(option) + ": '" + text +
                              "' is not LOW:HIGH, two frequencies (HZ) with LOW below HIGH");
    }
    return -1;
}

}  // namespace

// The first option given that a mode of its own output takes none of: a
// report form, the log and its undo, --summary, -P, --where, or an edit.
const char* NeitherReportNorEdit(const GivenOptions& given, const CommandLineOptions& options) {
    const char* other = given.Json ? "--json" : given.Csv ? "--csv" : given.Svg ? "--svg" : given.Brief ? "--brief"
                        : given.Log ? "--log" : given.Undo ? "--undo" : given.Summary ? "--summary"
                        : given.PreserveMtime ? "--preserve-mtime" : !given.Wheres.empty() ? "--where" : nullptr;
    if (other == nullptr && (given.CenterFreq || given.Bandwidth || !given.Sets.empty() || given.Shift ||
                             given.Start || options.Edits.StopFromDuration || options.Edits.Relink ||
                             options.Edits.FixSizes)) {
        other = "an edit";
    }
    return other;
}

// --sigmf writes metadata files and nothing else: no report form, no edit.
int TieSigmf(const GivenOptions& given, const CommandLineOptions& options) {
    const char* other = options.Chain ? "--chain" : NeitherReportNorEdit(given, options);
    if (other != nullptr) {
        return TellUsageError(std::string("--sigmf writes SigMF files beside the recordings; ") + other +
                              " does not go with it");
    }
    if (options.Paths.empty()) {
        return TellUsageError("no PATH given");
    }
    return -1;
}

// --waterfall draws the picture of --svg from the samples: it takes the
// picture's -r and --max-gap, and its own --fft, --width, --height, --peak,
// --db, and the window of --span and --band.
int TieWaterfall(const GivenOptions& given, CommandLineOptions& options) {
    const char* other = options.Sigmf ? "--sigmf" : given.DryRun ? "--dry-run" : NeitherReportNorEdit(given, options);
    if (other != nullptr) {
        return TellUsageError(std::string("--waterfall draws the session from its samples; ") + other +
                              " does not go with it");
    }
    spectrum::WaterfallSettings& settings = options.Spectrum.Settings;
    if (given.Fft) {
        const int size = ParseWhole(given.FftText, spectrum::MostFft);
        if (size < spectrum::LeastFft || (size & (size - 1)) != 0) {
            return TellUsageError("--fft: '" + given.FftText + "' is not a power of two from 64 to 65536");
        }
        settings.FftSize = size;
    }
    if (given.Width) {
        settings.Columns = ParseWhole(given.WidthText, spectrum::MostColumns);
        if (settings.Columns < spectrum::LeastColumns) {
            return TellUsageError("--width: '" + given.WidthText + "' is not a whole number of columns from " +
                                  std::to_string(spectrum::LeastColumns) + " to " + std::to_string(spectrum::MostColumns));
        }
    }
    if (given.Height) {
        settings.Height = ParseWhole(given.HeightText, spectrum::MostHeight);
        if (settings.Height < spectrum::LeastHeight) {
            return TellUsageError("--height: '" + given.HeightText + "' is not a whole number of rows from " +
                                  std::to_string(spectrum::LeastHeight) + " to " + std::to_string(spectrum::MostHeight));
        }
    }
    if (given.Span) {
        std::int64_t from = 0, to = 0;
        if (const int status = ReadRange("--span", given.SpanText, from, to); status >= 0) {
            return status;
        }
        options.Spectrum.Span = std::make_pair(from, to);
    }
    if (given.Band) {
        std::uint32_t low = 0, high = 0;
        if (const int status = ReadBand("--band", given.BandText, low, high); status >= 0) {
            return status;
        }
        options.Spectrum.Band = std::make_pair(static_cast<double>(low), static_cast<double>(high));
    }
    if (given.Db) {
        double low = 0, high = 0;
        if (!ParseDecibels(given.DbText, low, high)) {
            return TellUsageError("--db: '" + given.DbText + "' is not LOW:HIGH, two numbers of dB with LOW below HIGH");
        }
        options.Spectrum.Db = std::make_pair(low, high);
    }
    settings.Threads = std::max(1u, std::thread::hardware_concurrency());
    return -1;
}

// --cut copies a time range of a chain into a new recording, -o OUT: it
// takes -r, --max-gap, --dry-run, --force and -q besides, and no report or edit.
int TieCut(const std::vector<std::string>& arguments, const GivenOptions& given, CommandLineOptions& options) {
    const char* other = options.Sigmf ? "--sigmf" : options.Waterfall ? "--waterfall" : NeitherReportNorEdit(given, options);
    if (other != nullptr) {
        return TellUsageError(std::string("--cut writes a new recording; ") + other + " does not go with it");
    }
    CutOptions& cut = options.Cut;
    cut.Wanted = true;
    if (const int status = ReadRange("--cut", given.CutText, cut.FromMs, cut.ToMs); status >= 0) {
        return status;
    }
    if (!given.Output) {
        return TellUsageError("--cut needs -o OUT, the new recording's name");
    }
    if (!given.Band && (given.Rate || given.Float)) {
        return TellUsageError(std::string(given.Rate ? "--rate" : "--float") + " needs --band");
    }
    if (given.Band) {
        if (const int status = ReadBand("--band", given.BandText, cut.Low, cut.High); status >= 0) {
            return status;
        }
        cut.Band = true;
    }
    if (given.Rate && (ReadHertz(given.RateText, cut.Rate) != HertzReading::Value || cut.Rate == 0)) {
        return TellUsageError("--rate: '" + given.RateText + "' is not a rate in hertz above 0 (HZ)");
    }
    if (const std::filesystem::path out = PathFromText(cut.Out); out.filename().empty() || out.filename() == "." ||
                                                                   out.filename() == "..") {
        return TellUsageError("-o: '" + cut.Out + "' names no file");
    }
    if (given.MaxGap && !ParseMaxGap(given.MaxGapText, options.MaxGapMs)) {
        return TellUsageError("--max-gap: '" + given.MaxGapText + "' is not a whole number of milliseconds from 0 to " +
                              std::to_string(MaxGapLimitMs));
    }
    if (options.Paths.empty()) {
        return TellUsageError("no PATH given");
    }
    options.Chain = true;
    return CheckPathsOfAWrite(arguments, options.Paths);
}

}  // namespace kalimber
