// The steps each loop of the command line takes for a file, shared by the
// report, the patch, the undo and the chains.
#include "cli/file_steps.h"

#include <algorithm>
#include <string>

#include "console/progress.h"
#include "header/check.h"
#include "session/field_values.h"
#include "header/print.h"
#include "platform/platform.h"
#include "platform/unicode.h"
#include "platform/write_guard.h"

namespace kalimber {

void SayNoWavFiles(Console& console, const FoundPath& folder) {
    TellError(console, folder.Text + ": " + NoWavFilesReason);
}

// An unreadable path is both told on standard error and written to the writer; otherwise the check
// picks the outcome.
ReportOutcome WriteRecord(const Writer& writer, Console& console, const Recording& recording, const ChainColumns* columns) {
    if (!recording.Error.empty()) {
        TellError(console, recording.Text + ": " + recording.Error);
        writer.Error(recording.Text, recording.Error, columns);
        return ReportOutcome::Unreadable;
    }
    writer.Record(recording, columns);
    switch (recording.Check) {
        case RecordingCheck::Ok:
            return ReportOutcome::Recording;
        case RecordingCheck::NotOrva:
            return ReportOutcome::NotOrva;
        case RecordingCheck::UnsupportedVersion:
            return ReportOutcome::UnsupportedVersion;
        // Truncated breaks out to the final return, and so does any value the switch does not
        // list.
        case RecordingCheck::Truncated:
            break;
    }
    return ReportOutcome::Truncated;
}

void WritePatch(const Writer& writer, Console& console, const PatchOutcome& outcome, PatchTally& tally) {
    // The outcome is counted before anything is told, so a file that could not be opened is
    // counted too.
    Count(tally, outcome.Result);
    if (Unopened(outcome)) {
        TellError(console, outcome.Text + ": " + outcome.Error);
    }
    writer.Patch(outcome);
}

// Returns false where no --where was given or something matched, and in those cases nothing is
// told.
bool SayNoMatch(const CommandLineOptions& options, Console& console, bool matched) {
    if (options.Wheres.empty() || matched) {
        return false;
    }
    std::string wanted;
    for (const FieldWanted& where : options.Wheres) {
        wanted += wanted.empty() ? "--where " : " --where ";
        // A row of null stands for the check, which is named by CheckLabel.
        wanted += (where.Row != nullptr ? FieldName(*where.Row) : std::string(CheckLabel)) + "=" + where.Value;
    }
    TellError(console, "no file matches " + wanted);
    return true;
}

bool AnyMatched(const PatchTally& tally) {
    // Files that failed for other reasons do not count as matched.
    return tally.Patched + tally.Unchanged + tally.Refused > 0;
}

std::uint64_t CountPaths(const CommandLineOptions& options, const Console& console) {
    // Without a progress line no walk is made, and the count stays 0.
    std::uint64_t paths = 0;
    if (console.ShowsProgress) {
        WalkPaths(options.Paths, options.Recursive, [&](const FoundPath& found) {
            // Paths that yield no .wav files are left out of the count.
            paths += !found.NoWavFiles;
            return true;
        });
    }
    return paths;
}

int EndInterrupted(const CommandLineOptions& options, Console& console, const PatchTally& tally,
                   std::optional<std::uint64_t> total) {
    const int signal = InterruptSignal();
    // No interrupt came, so -1 tells the caller to go on as usual.
    if (signal == 0) {
        return -1;
    }
    std::uint64_t files = total.value_or(0);
    if (!total) {  // the files named and those of the folders named
        WalkPaths(options.Paths, options.Recursive, [&](const FoundPath& found) {
            files += !found.NoWavFiles;
            return true;
        });
    }
    const std::uint64_t taken = static_cast<std::uint64_t>(Taken(tally));
    TellLine(console, PatchSummary(tally, options,
                                   ", interrupted after " + std::to_string(taken) + " of " +
                                       std::to_string(std::max(files, taken)) + " files"));
    return 128 + signal;
}

bool LogHolds(Console& console, WriteLog* log) {
    // With no log, or a log without an error, the run goes on.
    if (log == nullptr || log->Error.empty()) {
        return true;
    }
    // The error is told and the file closed only while it is still open, so later calls stay
    // silent but still return false.
    if (log->File != nullptr) {
        TellError(console, log->Error + "; the run stops before the next file");
        CloseLog(*log);
    }
    return false;
}

std::string SummaryLine(const ReportTally& tally) {
    // Counts follow the order of ReportOutcome; only "recording" takes a singular form.
    return std::to_string(tally.Files) + " files: " + std::to_string(tally.Counts[0]) +
           (tally.Counts[0] == 1 ? " recording, " : " recordings, ") + std::to_string(tally.Counts[1]) +
           " not-orva, " + std::to_string(tally.Counts[2]) + " unsupported-version, " +
           std::to_string(tally.Counts[3]) + " truncated, " + std::to_string(tally.Counts[4]) +
           " could not be read";
}

bool Count(ReportTally& tally, ReportOutcome outcome) {
    ++tally.Files;
    // The outcome indexes Counts directly, so the enum's order must match the array's five slots.
    ++tally.Counts[static_cast<int>(outcome)];
    return outcome == ReportOutcome::Recording;
}

}  // namespace kalimber
