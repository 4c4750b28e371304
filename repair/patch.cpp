// Each file opened once and guarded, its repair worked out, written, logged
// and closed; the tally of what the files came to.
#include "repair/patch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "repair/write_step.h"
#include "session/field_values.h"
#include "repair/write_log.h"
#include "header/print.h"
#include "header/recording_header.h"
#include "platform/platform.h"
#include "platform/write_guard.h"

namespace kalimber {

// Runs a patch one file at a time. PrepareFile opens, locks, reads and plans a file, and closes it
// unless it is to be written; the intent is logged next, while the file is still held open;
// FinishFile then writes it, closes it and logs the outcome. The open FILE* passes between these
// steps in PreparedFile, and FinishFile clears it so the file is closed once. EditFile and
// PatchFile run the steps in that order, and Count, Taken and PatchSummary tally the outcomes. A
// file counts as unopened where it failed before any header was kept, which includes a busy lock
// or a modification time that could not be read.
bool Unopened(const PatchOutcome& outcome) {
    return outcome.Result == PatchResult::Failed && !outcome.Before;
}

std::vector<const FieldRow*> RecordFields(const PatchOutcome& outcome) {
    // A record naming either tuning field gets both, so CenterFreq and Bandwidth are kept as a
    // pair: Fields {Bandwidth} yields CenterFreq and Bandwidth.
    static constexpr const FieldRow* kTuning[] = {&field::CenterFreq, &field::Bandwidth};
    std::vector<const FieldRow*> fields = outcome.Fields;
    const auto has = [&](const FieldRow* row) { return std::find(fields.begin(), fields.end(), row) != fields.end(); };
    if (has(kTuning[0]) || has(kTuning[1])) {
        for (const FieldRow* row : kTuning) {
            if (!has(row)) {
                fields.push_back(row);
            }
        }
        std::sort(fields.begin(), fields.end());  // the table's order
    }
    return fields;
}

void Count(PatchTally& tally, PatchResult result) {
    switch (result) {
        // A dry run's WouldPatch is counted with Patched, and PatchSummary words it as "would be
        // patched".
        case PatchResult::Patched:
        case PatchResult::WouldPatch:
            ++tally.Patched;
            break;
        case PatchResult::Unchanged:
            ++tally.Unchanged;
            break;
        case PatchResult::Refused:
            ++tally.Refused;
            break;
        case PatchResult::Failed:
            ++tally.Failed;
            break;
        case PatchResult::Skipped:
            ++tally.Skipped;
            break;
    }
}

PreparedFile PrepareFile(const FoundPath& found, const PatchRequest& request, const PlanFile& plan) {
    PreparedFile prepared;
    prepared.Found = found;
    PatchedFile& patched = prepared.Patched;
    PatchOutcome& outcome = patched.Outcome;
    outcome.Text = found.Text;
    std::string error = found.Error;
    // Never created, never truncated; read-only for a dry run. Unbuffered: a
    // write that fails leaves nothing behind for the close to retry.
    OpenedFile opened;
    std::FILE* recording = error.empty() ? OpenRecording(found.Path, !request.DryRun, error, &opened) : nullptr;
    // Result stays at its default, Failed, with no Before, which is what Unopened looks for.
    if (recording == nullptr) {
        patched.Now.Path = found.Path;
        patched.Now.Text = found.Text;
        patched.Now.Error = error;
        outcome.Error = error;
        return prepared;
    }
    // One writer a file: a file that another run holds is left to it.
    if (!request.DryRun && LockForWriting(recording) == LockResult::Busy) {
        std::fclose(recording);
        patched.Now.Path = found.Path;
        patched.Now.Text = found.Text;
        patched.Now.Error = outcome.Error = "busy: another process is writing it";
        return prepared;
    }
    patched.Now = ReadRecording(found, recording, opened);
    PlannedEdit edit = plan(patched.Now);
    outcome.Fields = edit.Fields;
    if (!edit.Skipped.empty()) {
        std::fclose(recording);
        outcome.Result = PatchResult::Skipped;
        outcome.Error = edit.Skipped;
        return prepared;
    }
    errno = 0;
    prepared.KeepTime = request.PreserveMtime && !request.DryRun;
    // The time is read while the file is open and before any write, so FinishFile can set it back;
    // a time that cannot be read fails the file before any byte is written.
    if (prepared.KeepTime && !GetModificationTime(recording, prepared.Modified)) {
        outcome.Error = "the modification time could not be read: " + SystemReason();
        std::fclose(recording);
        return prepared;
    }
    // Runs are worked out even for a refused edit, but a refused file is closed below and never
    // written.
    prepared.Runs = ChangedRuns(patched.Now.Header, edit.After, edit.Fields);
    outcome.Before = patched.Now.Header;
    outcome.After = edit.After;
    if (!edit.Refused.empty()) {
        outcome.Result = PatchResult::Refused;
        outcome.Error = edit.Refused;
        outcome.Before.reset();
        outcome.After.reset();
    } else if (prepared.Runs.empty()) {
        outcome.Result = PatchResult::Unchanged;
    } else if (request.DryRun) {
        outcome.Result = PatchResult::WouldPatch;
    } else {
        // Only here does the file stay open, still under the lock taken above, for LogIntent and
        // FinishFile.
        prepared.File = recording;  // to be written
        prepared.After = edit.After;
        return prepared;
    }
    std::fclose(recording);  // read only: nothing for the close to lose
    return prepared;
}

bool ToWrite(const PreparedFile& prepared) {
    return prepared.File != nullptr;
}

bool LogIntent(WriteLog& log, const PreparedFile& prepared, bool durable) {
    return LogIntent(log, prepared.Found, prepared.Patched.Now, prepared.After, prepared.Runs, durable);
}

PatchedFile FinishFile(PreparedFile& prepared, WriteLog* log, bool logged) {
    PatchedFile& patched = prepared.Patched;
    PatchOutcome& outcome = patched.Outcome;
    if (prepared.File == nullptr) {
        return std::move(patched);
    }
    std::FILE* recording = prepared.File;
    // Cleared at once, so a second call finds nothing to write or close.
    prepared.File = nullptr;
    std::string error;
    PatchResult result = PatchResult::Failed;
    std::optional<RecordingHeader> after = prepared.After;
    if (log != nullptr && !logged) {
        // No file is written without its intent on disk first.
        error = "the log could not be written (" + log->Error + "); the file is unchanged";
        after = patched.Now.Header;
    } else {
        const Written written = WriteEdit(recording, patched.Now, prepared.After, prepared.Runs, RecordFields(outcome));
        error = written.Error;
        // Held is the header the file holds after the write, where that is known; where it is
        // none, After is none too and Now keeps the header first read.
        after = written.Held;
        result = error.empty() ? PatchResult::Patched : PatchResult::Failed;
        if (written.Held) {
            patched.Now.Header = *written.Held;  // the recording as the file now holds it
        }
        errno = 0;
        // A failure to restore the time is reported only where the write itself succeeded, so the
        // first error stays the one told.
        if (prepared.KeepTime && !SetModificationTime(recording, prepared.Modified) && error.empty()) {
            error = "the modification time could not be kept: " + SystemReason();
            result = PatchResult::Failed;
        }
    }
    // A failed close fails only a file that was otherwise patched.
    if (std::fclose(recording) != 0 && result == PatchResult::Patched) {
        error = SystemReason();
        result = PatchResult::Failed;
    }
    outcome.Result = result;
    outcome.Error = error;
    outcome.After = after;
    // The outcome is logged only after its intent, and not once the log has failed.
    if (log != nullptr && logged && log->Error.empty()) {
        LogOutcome(*log, outcome);
    }
    return std::move(patched);
}

PatchedFile EditFile(const FoundPath& found, const PatchRequest& request, const PlanFile& plan, WriteLog* log) {
    PreparedFile prepared = PrepareFile(found, request, plan);
    // Nothing to write, or no log, needs no intent. Otherwise the intent is synced before
    // FinishFile writes, and a failed append makes FinishFile leave the file unchanged.
    const bool logged = !ToWrite(prepared) || log == nullptr || LogIntent(*log, prepared, true);
    return FinishFile(prepared, log, logged);
}

PatchedFile PatchFile(const FoundPath& found, const PatchRequest& request, const FilePlans* plans,
                      WriteLog* log) {
    const FilePlan* plan = nullptr;
    if (plans != nullptr) {
        // Plans are keyed by the file's text as found; a file with no entry is planned with a null
        // plan.
        if (const auto at = plans->find(found.Text); at != plans->end()) {
            plan = &at->second;
        }
    }
    return EditFile(
        found, request, [&](const Recording& now) { return PlanEdit(now, request, plan); }, log);
}

int Taken(const PatchTally& tally) {
    return tally.Patched + tally.Unchanged + tally.Refused + tally.Failed + tally.Skipped;
}

std::string PatchSummary(const PatchTally& tally, const PatchRequest& request, const std::string& ending) {
    std::string line = std::to_string(tally.Patched) + (request.DryRun ? " would be patched, " : " patched, ") +
                       std::to_string(tally.Unchanged) + " unchanged, " + std::to_string(tally.Refused) +
                       " refused, " + std::to_string(tally.Failed) + " failed";
    if (!request.Wheres.empty()) {
        line += ", " + std::to_string(tally.Skipped) + " skipped";
    }
    return line + ending;
}

}  // namespace kalimber
