// The undo of a logged write on a header image: the fields its runs cover,
// the old bytes back where the new ones still stand.
#include "repair/undo.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "session/recording.h"

namespace kalimber {

// Searches only the folder that holds path, one level deep, for a regular file with the logged
// identity; an error reading the folder ends the search with "not in that folder".
std::string WhereItWent(const std::filesystem::path& path, const FileIdentity& identity) {
    std::error_code error;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        FileIdentity there;
        std::error_code type;  // a dangling link ends no search
        if (it->is_regular_file(type) && IdentifyPath(it->path(), there) && there == identity) {
            return "now " + PathText(it->path());
        }
    }
    return "not in that folder";
}

PlannedEdit PlanUndo(const Recording& now, const LoggedWrite& write) {
    PlannedEdit edit;
    edit.After = now.Header;
    // Refuses only when both identities are known and differ; a missing one lets the undo go on by
    // path.
    if (write.Identity && now.Identity && *write.Identity != *now.Identity) {
        edit.Refused = "another file is at this path than the one the log wrote; that one is " +
                       WhereItWent(now.Path, *write.Identity);
        return edit;
    }
    // A field is named when its bytes overlap a run's: a run of 4 old bytes at offset 8 covers a
    // field at offset 10 of width 4.
    for (const FieldRow& row : FieldTable) {
        if (std::any_of(write.Runs.begin(), write.Runs.end(), [&](const LoggedRun& run) {
                return row.Offset < run.Offset + run.Old.size() && run.Offset < row.Offset + row.Width;
            })) {
            edit.Fields.push_back(&row);
        }
    }
    const bool auxi = std::any_of(edit.Fields.begin(), edit.Fields.end(),
                                  [](const FieldRow* row) { return row->Chunk == ChunkKind::Auxi; });
    // Any field outside AUXI is taken to be a size, which needs both the RIFF and the data chunk
    // in place.
    const bool sizes = std::any_of(edit.Fields.begin(), edit.Fields.end(),
                                   [](const FieldRow* row) { return row->Chunk != ChunkKind::Auxi; });
    auto holds = [&](ChunkKind kind) { return HoldsChunk(now, ChunkTable[static_cast<std::size_t>(kind)]); };
    if ((auxi && !holds(ChunkKind::Auxi)) || (sizes && !(holds(ChunkKind::Riff) && holds(ChunkKind::Data)))) {
        edit.Refused = "changed since the log: the chunks it wrote are no longer there";
        return edit;
    }
    // Where a run's new bytes still stand, the old ones go back; where the old ones are already
    // there, the run is left as it is; anything else refuses the whole undo. A 4-byte run at 4 is
    // reported as bytes 4 to 7.
    for (const LoggedRun& run : write.Runs) {
        const std::uint8_t* bytes = HeaderBytes(now.Header) + run.Offset;
        if (std::memcmp(bytes, run.New.data(), run.New.size()) == 0) {
            std::memcpy(HeaderBytes(edit.After) + run.Offset, run.Old.data(), run.Old.size());
        } else if (std::memcmp(bytes, run.Old.data(), run.Old.size()) != 0) {
            edit.Refused = "changed since the log: bytes " + std::to_string(run.Offset) + " to " +
                           std::to_string(run.Offset + run.Old.size() - 1) + " hold neither the old nor the new values";
            return edit;
        }
    }
    return edit;
}

// Undoes the writes newest first, in the order the undo takes them, and keeps one header image a
// path, updated after each accepted undo; so an earlier write of the same file is checked against
// what the later undo left. A refused undo leaves the image as it was.
std::vector<std::string> UndoChanges(const std::vector<LoggedWrite>& writes) {
    ChangeTally tally;
    std::map<std::filesystem::path, Recording> files;  // each as the undo will have left it so far
    for (auto write = writes.rbegin(); write != writes.rend(); ++write) {
        auto at = files.find(write->Path);
        if (at == files.end()) {
            at = files.emplace(write->Path, LoadRecording(FoundPath{write->Path, write->Text, ""})).first;
        }
        Recording& file = at->second;
        if (!file.Error.empty()) {
            continue;
        }
        const PlannedEdit edit = PlanUndo(file, *write);
        CountChanges(tally, file, edit);
        if (edit.Refused.empty()) {
            file.Header = edit.After;
        }
    }
    return ChangeLines(tally);
}

}  // namespace kalimber
