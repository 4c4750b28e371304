// A log against what befalls it, each followed by an undo checked byte for
// byte: a cut at every byte then appended to, a kill at every record, long lines.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/process_harness.h"

namespace kalimber::test {
namespace {

// The lines of a log, each with the offset just past its line end.
std::vector<std::pair<std::string, std::size_t>> Lines(const Bytes& log) {
    std::vector<std::pair<std::string, std::size_t>> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] == '\n') {
            lines.emplace_back(std::string(log.begin() + static_cast<std::ptrdiff_t>(start), log.begin() + static_cast<std::ptrdiff_t>(i)), i + 1);
            start = i + 1;
        }
    }
    return lines;
}

// A run cut off anywhere in its log (a full disk, a size limit, a kill) has
// written a file only once that file's intent was whole in the log. The next
// run appends to the log; the undo then gives every file its bytes back.
TEST(LogSurvival, ALogCutAtEveryByteThenAppendedToIsUndoneByteForByte) {
    ScratchDir dir;
    const Bytes sample = SampleRecording();
    WriteFileRaw("a.wav", sample);
    WriteFileRaw("b.wav", sample);
    const Exit whole = RunToExit(".", {"-q", "--cf", "7.05M", "--log", "whole.log", "a.wav", "b.wav"});
    ASSERT_EQ(whole.status, 0) << whole.err;
    const Bytes log = ReadFileBytes("whole.log");
    const Bytes patched = ReadFileBytes("a.wav");
    std::vector<std::pair<std::string, std::size_t>> intents;  // each file's intent, and where its line ends
    std::vector<std::size_t> cuts;
    for (const auto& [line, end] : Lines(log)) {
        const nlohmann::json record = nlohmann::json::parse(line);
        if (record["type"] == "intent") {
            intents.emplace_back(record["path"], end);
        }
        for (const std::size_t near : {end - 2, end - 1, end, end + 1}) {
            cuts.push_back(near);
        }
    }
    ASSERT_EQ(intents.size(), 2u);
    // Every byte natively; under an emulator, wine or valgrind (a start takes
    // a second there), each line's end and bytes spread across the lines.
    const bool launched = !EnvOr("KALIMBER_LAUNCHER", "").empty();
    for (std::size_t cut = 0; cut <= log.size(); cut += launched ? log.size() / 12 : 1) {
        cuts.push_back(cut);
    }
    for (const std::size_t cut : cuts) {
        if (cut > log.size()) {
            continue;
        }
        SCOPED_TRACE("the log cut at byte " + std::to_string(cut) + " of " + std::to_string(log.size()));
        for (const auto& [path, end] : intents) {
            WriteFileRaw(path, end <= cut ? patched : sample);  // in place: the file keeps its identity
        }
        WriteFileRaw("c.wav", sample);
        WriteFileRaw("x.log", Bytes(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(cut)));
        const Exit next = RunToExit(".", {"-q", "--bw", "50k", "--log", "x.log", "c.wav"});
        ASSERT_EQ(next.status, 0) << next.err;
        const Exit undo = RunToExit(".", {"-q", "--undo", "x.log"});
        ASSERT_EQ(undo.status, 0) << undo.err;
        for (const char* path : {"a.wav", "b.wav", "c.wav"}) {
            ASSERT_TRUE(ReadFileBytes(path) == sample) << path;
        }
    }
}

#if defined(KALIMBER_KILL_AFTER)
// The tool as a shell command in the current folder, through its launcher.
std::string Tool(const std::string& arguments) {
    const std::string launcher = EnvOr("KALIMBER_LAUNCHER", "");
    return (launcher.empty() ? "" : launcher + " ") + "'" + kExe + "' " + arguments;
}

// Two runs share a log; one is killed right after each of its records in
// turn, while the other writes its own. The undo gives all six files back.
TEST(LogSurvival, AKillAtEveryRecordBoundaryOfASharedLogIsUndoneByteForByte) {
    if (!EnvOr("KALIMBER_LAUNCHER", "").empty()) {
        GTEST_SKIP() << "a preloaded library reaches the tool only when it runs direct";
    }
    ScratchDir dir;
    const Bytes sample = SampleRecording();
    // Three intents, then three outcomes: six records of the killed run.
    for (int records = 1; records <= 6; ++records) {
        SCOPED_TRACE("killed after record " + std::to_string(records));
        std::filesystem::remove("x.log");
        for (const char* path : {"a1.wav", "a2.wav", "a3.wav", "b1.wav", "b2.wav", "b3.wav"}) {
            WriteFileRaw(path, sample);
        }
        const std::string killed = "ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD='" + std::string(KALIMBER_KILL_AFTER) +
                                   "' KALIMBER_KILL_AFTER=" + std::to_string(records) + " " +
                                   Tool("-q --cf 7.05M --log x.log a1.wav a2.wav a3.wav");
        const std::string both =
            "(" + killed + " & " + Tool("-q --bw 50k --log x.log b1.wav b2.wav b3.wav") + "; wait) >/dev/null 2>&1";
        std::system(both.c_str());  // the killed run's status is the kill's
        const Bytes log = ReadFileBytes("x.log");
        ASSERT_NE(std::string(log.begin(), log.end()).find(R"("path":"a1.wav")"), std::string::npos)
            << "the killed run wrote its first record";
        const Exit undo = RunToExit(".", {"-q", "--undo", "x.log"});
        ASSERT_EQ(undo.status, 0) << undo.err;
        for (const char* path : {"a1.wav", "a2.wav", "a3.wav", "b1.wav", "b2.wav", "b3.wav"}) {
            ASSERT_TRUE(ReadFileBytes(path) == sample) << path;
        }
    }
}

// Two runs at once write records of some 12 KB each (paths of 2.4 KB of
// bytes that are not UTF-8, shown and in hex) to one log: no line is split
// by the other's, and the undo gives every file back.
TEST(LogSurvival, TwoRunsSharingALogNeverSplitEachOthersLongLines) {
    if (!EnvOr("KALIMBER_LAUNCHER", "").empty()) {
        GTEST_SKIP() << "names that are not UTF-8 are Linux's";
    }
    ScratchDir dir;
    const Bytes sample = SampleRecording();
    std::string deep[2];
    for (int run = 0; run < 2; ++run) {
        deep[run] = run == 0 ? "a" : "b";
        for (int level = 0; level < 10; ++level) {
            deep[run] += "/" + std::string(240, run == 0 ? '\xFF' : '\xFE');
        }
        std::filesystem::create_directories(deep[run]);
        for (int i = 0; i < 40; ++i) {
            WriteFileRaw(deep[run] + "/f" + std::to_string(i) + ".wav", sample);
        }
    }
    const std::string both = "(" + Tool("-q --cf 7.05M --log x.log '" + deep[0] + "'") + " & " +
                             Tool("-q --bw 50k --log x.log '" + deep[1] + "'") + "; wait) >/dev/null 2>&1";
    ASSERT_EQ(std::system(both.c_str()), 0);
    const auto lines = Lines(ReadFileBytes("x.log"));
    EXPECT_EQ(lines.size(), 160u);
    for (const auto& [line, end] : lines) {
        EXPECT_GT(line.size(), 4096u);
        EXPECT_FALSE(nlohmann::json::parse(line, nullptr, false).is_discarded()) << "the line ending at " << end;
    }
    const Exit undo = RunToExit(".", {"-q", "--undo", "x.log"});
    ASSERT_EQ(undo.status, 0) << undo.err;
    for (int run = 0; run < 2; ++run) {
        for (int i = 0; i < 40; ++i) {
            EXPECT_TRUE(ReadFileBytes(deep[run] + "/f" + std::to_string(i) + ".wav") == sample) << run << " " << i;
        }
    }
}
#endif

}  // namespace
}  // namespace kalimber::test
