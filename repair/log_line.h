// One line of a write log read: an intent taken, an outcome passed over, or
// a line cut off or corrupt kept by its number for the whole log's verdict.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "repair/read_log.h"

namespace kalimber {

// A line passed over: cut off as it was written, or corrupt whole; for a
// corrupt one, the file it names where that can still be read from it.
struct BadLine {
    std::size_t Number = 0;
    bool Cut = false;
    bool Outcome = false;  // an outcome's line: the intent before it says what to undo
    std::string Why;       // what is wrong with a corrupt line
    std::optional<LoggedWrite> Names;
};

// One line of a log, number: an intent taken into writes, an outcome
// passed over, a line passed over into bad; or why the whole log is refused.
std::string ReadLogLine(std::string line, std::size_t number, std::vector<LoggedWrite>& writes,
                        std::vector<BadLine>& bad);

}  // namespace kalimber
