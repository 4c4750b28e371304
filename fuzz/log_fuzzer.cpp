// Fuzz target: the reading of a write log that --undo is given. The input is
// the log. Every intent taken names a file without a NUL and writes only the
// fields the tool writes, and a corrupt line is always told or refused.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "repair/read_log.h"

using namespace kalimber;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) {
        return -1;
    }
    fuzz::EnterScratchFolder();
    fuzz::WriteWhole("x.log", data, size);
    LogReading reading;
    const std::string why = ReadLog("x.log", reading);
    fuzz::Require(why.empty() || why.rfind("line ", 0) == 0 || why == "it could not be read", "a reason names its line");
    for (const LoggedWrite& write : reading.Writes) {
        fuzz::Require(write.Text.find('\0') == std::string::npos, "no name holds a NUL");
        fuzz::Require(!write.Runs.empty(), "an intent writes something");
        for (const LoggedRun& run : write.Runs) {
            const std::size_t end = run.Offset + run.Old.size();
            fuzz::Require(run.Old.size() == run.New.size() && !run.Old.empty(), "old and new of one length");
            fuzz::Require((run.Offset >= 4 && end <= 8) || (run.Offset >= 44 && end <= 208) ||
                              (run.Offset >= 312 && end <= 316),
                          "only the fields the tool writes");
        }
    }
    fuzz::Require(!reading.Passed || !reading.Notes.empty(), "an intent passed over is told");
    return 0;
}
