// The command line's options: report or patch, in which form, over which paths.
// A usage error is found here, before any file is opened.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "header/fields.h"
#include "repair/edits.h"
#include "picture/waterfall_strips.h"
#include "session/option_values.h"
#include "session/utc_offset.h"

namespace kalimber {

inline constexpr int ExitOk = 0;      // every path opened, every file a recording (or patched)
inline constexpr int ExitFailed = 1;  // a path could not be opened, or a file failed
inline constexpr int ExitUsage = 2;   // the command line itself is wrong

enum class OutputFormat { Text, Json, Csv, Svg, Brief };

// --cut FROM..TO -o OUT: the samples of a time range of a chain, copied into
// a new recording (a chain of them past 4 GiB).
struct CutOptions {
    bool Wanted = false;
    std::int64_t FromMs = 0;  // on the calendar, on the clock of --utc (the headers' own by default)
    std::int64_t ToMs = 0;
    std::string Out;
    bool Force = false;  // OUT may replace a file that is there (never an input)
    // --band LOW:HIGH: only that band, mixed down, filtered and decimated to
    // --rate (0: the lowest whole part of the rate that holds it), as 16-bit
    // I/Q or --float.
    bool Band = false;
    std::uint32_t Low = 0;
    std::uint32_t High = 0;
    std::uint32_t Rate = 0;
    bool Float = false;
};

// The whole command line. What a patch takes of it (its edits, the files
// they are for, --dry-run, --preserve-mtime, --chain and --max-gap, which a
// report's chains use too) is its PatchRequest, which the write path sees alone.
struct CommandLineOptions : PatchRequest {
    OutputFormat Format = OutputFormat::Text;
    bool Recursive = false;
    bool Quiet = false;
    std::string LogPath;  // --log: where each write's intent and outcome go
    std::string UndoLog;  // --undo: the log whose writes are undone
    // Only the chain sections (CSV: one row per chain).
    bool Summary = false;
    // --sigmf: SigMF metadata beside each recording, not a report.
    bool Sigmf = false;
    // --waterfall: the picture of --svg with each recording's spectrum, as --fft,
    // --width, --peak and --db set it.
    bool Waterfall = false;
    WaterfallOptions Spectrum;
    CutOptions Cut;
    // --no-follow: a picture of the files given alone, no NextFileName followed.
    bool NoFollow = false;
    // --utc: times shown and taken in UTC by each recording's LocalToUTC.
    Clock Times = Clock::Stored;
    std::vector<std::string> Paths;
};

// True when the options ask for a write (a patch, or --undo) rather than a report.
inline bool Patches(const CommandLineOptions& options) {
    const Repairs& e = options.Edits;
    return !e.Sets.empty() || e.ShiftMs || e.Start || e.StopFromDuration || e.Relink || e.FixSizes ||
           !options.UndoLog.empty();
}

// One option as the command line spells it: its short letter (0 for none),
// its long name, and the placeholder of its value (nullptr for a flag).
struct OptionSpelling {
    char Short;
    const char* Long;
    const char* Value;
};

// Every option the command line knows, in the order of the help page.
extern const std::vector<OptionSpelling> OptionTable;

// Tells a usage error in one line and "Try 'kalimber --help'."; ExitUsage.
int TellUsageError(const std::string& message);

// True for an option that may be given more than once (--set, --where).
bool Repeatable(const OptionSpelling& option);

// Why the arguments are no command line, in the tool's own words (an
// unknown option, a value missing or given to a flag, a value option given
// twice, where it is not repeatable), or empty where their shape is right. Looks at the shape only.
std::string MisspelledOption(const std::vector<std::string>& arguments);

// Reads the arguments (the program's name not among them) into options.
// Returns -1 when the tool goes on with them; otherwise the exit status:
// 0 after --help or --version, printed on standard output, and 2 after a
// usage error, told in one line and "Try 'kalimber --help'." on standard error.
int ParseCommandLine(const std::vector<std::string>& arguments, CommandLineOptions& options);

}  // namespace kalimber
