// The write of one file's changed fields: a write a run of adjacent bytes,
// undone where one falls short, then a sync and a read back.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "repair/patch.h"

namespace kalimber {

// The fields whose bytes change, as runs of adjacent bytes.
std::vector<ByteRun> ChangedRuns(const RecordingHeader& before, const RecordingHeader& after,
                                 const std::vector<const FieldRow*>& fields);

// The system's reason for the last call that failed.
std::string SystemReason();

// What a write to the file came to: empty, or why it failed; held is what the
// file holds afterwards where that could be read back.
struct Written {
    std::string Error;
    std::optional<RecordingHeader> Held;
};

// Writes the new fields and checks them as read back. A write that fails or
// falls short is undone: the old bytes are written back and synced, and the
// header read back tells what the file now holds.
Written WriteEdit(std::FILE* recording, const Recording& now, const RecordingHeader& after,
                  const std::vector<ByteRun>& runs, const std::vector<const FieldRow*>& shown);

}  // namespace kalimber
