// What a write asks of each file it takes: the fields to set, the times to
// move, the links and sizes to mend, and which files it takes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "header/fields.h"

namespace kalimber {

// --set FIELD=VALUE (and --cf, --bw): the bytes the field is to hold.
struct FieldSetting {
    const FieldRow* Row = nullptr;
    std::array<std::uint8_t, 96> Bytes{};
};

// --where FIELD=VALUE: a file matches where its field (or, with Row null,
// its check) reads as Value.
struct FieldWanted {
    const FieldRow* Row = nullptr;
    std::string Value;
};

// What a write mode changes in each file it takes.
struct Repairs {
    std::vector<FieldSetting> Sets;
    std::optional<std::int64_t> ShiftMs;  // StartTime and StopTime moved by this
    std::optional<TimeStamp> Start;        // the (first) file starts then
    bool StopFromDuration = false;         // StopTime is StartTime plus the duration
    bool Relink = false;                   // NextFileName chains the files in time order
    bool FixSizes = false;                 // the RIFF and data chunk sizes fit the file
};

// A patch as the write path takes it: the edits, the files they are for,
// and how they are written.
struct PatchRequest {
    Repairs Edits;
    std::vector<FieldWanted> Wheres;  // the files a patch takes
    bool DryRun = false;              // every step but the write
    bool PreserveMtime = false;       // a file written keeps its modification time
    bool Chain = false;               // follow NextFileName from each file, or find each folder's chains
    std::int64_t MaxGapMs = 1000;     // the largest gap a chain or --relink bridges
};

}  // namespace kalimber
