// The reading of a write log for --undo: its intents in order, the lines a
// full disk or a kill cut off, and the corrupt ones that could hide a write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kalimber {

// One file's write as a log holds it, to be undone.
struct LoggedRun {
    std::size_t Offset = 0;
    std::vector<std::uint8_t> Old;
    std::vector<std::uint8_t> New;
};
struct LoggedWrite {
    std::string Text;  // the name's exact bytes, as a patch of it shows them
    std::filesystem::path Path;  // a relative one resolved against the folder the run was in
    std::optional<FileIdentity> Identity;  // of the file written, where the log holds it
    std::vector<LoggedRun> Runs;
};

// What a reading found besides the intents.
struct LogReading {
    std::vector<LoggedWrite> Writes;  // the intents, in their order
    std::vector<std::string> Notes;   // a line each passed over: "line 15: cut off as it was written; ..."
    bool Passed = false;              // an intent passed over (a corrupt line): not all of the log is undone
};

// Reads LOG a line at a time in bounded memory. Empty, or why nothing may be
// written: the file is not a log of this tool, a line's names disagree, or a
// corrupt line could hide an intent for a file this undo would write.
std::string ReadLog(const std::string& text, LogReading& reading);

}  // namespace kalimber
