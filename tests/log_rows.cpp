// Rows of an undo that never writes the wrong file and a log that survives:
// exact names, names that disagree, cut-off and corrupt lines, relinks, honest lines.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "header/recording_header.h"
#include "tests/process_harness.h"
#include "tests/row_kit.h"

namespace kalimber::test {
namespace {

constexpr std::size_t kAuxi = offsetof(RecordingHeader, Auxi);
constexpr std::size_t kStartWeekday = kAuxi + offsetof(AuxiChunk, StartTime) + offsetof(TimeStamp, DayOfWeek);
constexpr std::size_t kNextName = kAuxi + offsetof(AuxiChunk, NextFileName);
constexpr std::size_t kSampleRate = offsetof(RecordingHeader, Fmt) + offsetof(FmtChunk, SampleRate);

// bytes with value written little-endian at offset.
Bytes With(Bytes bytes, std::size_t offset, std::uint32_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// A one-intent log of a.wav's CenterFreq from 7100000 to 7050000, with its
// names as given.
std::string Intent(const std::string& names) {
    return R"({"type":"intent",)" + names +
           R"(,"identity":null,"runs":[{"offset":76,"old":"60566c00","new":"10936b00"}]})";
}

std::function<void()> WriteLog(const std::string& text) {
    return [text] { WriteFileText("x.log", text); };
}

std::vector<Case> LogCases() {
    const Bytes sample = SampleRecording();
    const Bytes newCf = Patched(sample, 7050000, 150000);
    const std::string hint = "Try 'kalimber --help'.\n";
    const std::string refused = "; nothing is written\n" + hint;
    Bytes tailed = sample;  // NextFileName "b.wav", and bytes after its end
    const std::string tail("b.wav\0xyz", 9);
    for (std::size_t i = 0; i < tail.size(); ++i) {
        tailed[kNextName + i] = static_cast<std::uint8_t>(tail[i]);
    }
    Bytes named = tailed;
    for (std::size_t i = 5; i < 96; ++i) {
        named[kNextName + i] = 0;
    }
    const std::string longName = std::string(93, 'n') + ".wav";  // 97 bytes
    const Case rows[] = {
        // 2. The undo's own log keeps the exact name: undoing it writes that
        // file, never the one that the name shows as.
        {"the undo of an undo writes the file of the exact name", Where::LinuxOnly,
         {{"a\xFF.wav", sample, newCf}, {"a\xEF\xBF\xBD.wav", sample, {}}},
         {"-q", "--cf", "7.05M", "--log", "a.log", "a\xFF.wav"}, 0, "", "", {},
         [newCf, sample](const Exit&) {
             const Exit undo = RunToExit(".", {"-q", "--undo", "a.log", "--log", "b.log"});
             EXPECT_EQ(undo.status, 0) << undo.err;
             EXPECT_TRUE(ReadFileBytes("a\xFF.wav") == sample);
             const Exit redo = RunToExit(".", {"--undo", "b.log"});
             EXPECT_EQ(redo.status, 0) << redo.err;
             EXPECT_EQ(redo.out, "a\\xFF.wav: CenterFreq 7100000 -> 7050000\n");  // shown escaped: no UTF-8
             EXPECT_TRUE(ReadFileBytes("a\xFF.wav") == newCf);
         }},
        // 3. A line whose text names one file and whose bytes another.
        {"a log whose path and path_hex disagree", Where::Everywhere, {{"a.wav", newCf, {}}, {"b.wav", newCf, {}}},
         {"--undo", "x.log"}, 2, "",
         "kalimber: --undo: x.log: line 1: path and path_hex name different files" + refused,
         Before(WriteLog(Intent(R"("path":"a.wav","path_hex":"622e776176")") + "\n"))},
        {"a log's path with a NUL in it", Where::Everywhere, {{"a.wav", newCf, {}}}, {"--undo", "x.log"}, 2, "",
         "kalimber: --undo: x.log: line 1: a path with a NUL byte in it" + refused,
         Before(WriteLog(Intent(R"("path":"a.wav\u0000junk")") + "\n"))},
        {"a log's folder with a NUL in it", Where::Everywhere, {{"a.wav", newCf, {}}}, {"--undo", "x.log"}, 2, "",
         "kalimber: --undo: x.log: line 1: a folder with a NUL byte in it" + refused,
         Before(WriteLog(Intent(R"("path":"a.wav","folder":"/\u0000")") + "\n"))},
        // 4. A line cut off by a full disk, then a run that appends: the
        // line is ended, and the undo takes every whole intent.
        {"a log cut off, then appended to, is undone whole", Where::Everywhere,
         {{"a.wav", newCf, sample}, {"c.wav", sample, sample}}, {"-q", "--bw", "50k", "--log", "x.log", "c.wav"}, 0, "", "",
         Before(WriteLog(Intent(R"("path":"a.wav")") + "\n" + R"({"type":"intent","path":"b.wav","ident)")),
         [sample](const Exit&) {
             const Exit undo = RunToExit(".", {"--undo", "x.log"});
             EXPECT_EQ(undo.status, 0) << undo.err;
             EXPECT_EQ(undo.err.substr(0, undo.err.find('\n')),
                       "kalimber: --undo: x.log: line 2: cut off as it was written (a full disk or a kill); no file "
                       "was written on its word, and it is passed over");
             EXPECT_TRUE(ReadFileBytes("a.wav") == sample);
             EXPECT_TRUE(ReadFileBytes("c.wav") == sample);
         }},
        // 9. A whole last line with a byte corrupted is told, never dropped.
        {"a corrupt last line without its line end", Where::Everywhere, {{"a.wav", newCf, {}}}, {"--undo", "x.log"}, 1,
         "",
         "kalimber: --undo: x.log: line 1: not a line of JSON; its write of a.wav is not undone\n"
         "0 patched, 0 unchanged, 0 refused, 0 failed\n",
         Before(WriteLog(R"({"type":"intent","path":"a.wav","identity":null,"runs":[{{"offset":76,"old":"60566c00","new":"10936b00"}]})"))},
        // 7. A folder is the same however it is spelled.
        {"--relink: ./d and d are one folder", Where::Everywhere,
         {{"d/a.wav", Part(0, ""), Part(0, "b.wav")}, {"d/b.wav", Part(160, ""), {}}}, {"-q", "--relink", "./d/b.wav", "d"},
         0, "", ""},
        {"--relink: d, d// and d/. are one folder", Where::Everywhere,
         {{"d/a.wav", Part(0, ""), Part(0, "b.wav")}, {"d/b.wav", Part(160, ""), Part(160, "c.wav")},
          {"d/c.wav", Part(320, ""), {}}},
         {"-q", "--relink", "d/a.wav", "d//b.wav", "d/./c.wav"}, 0, "", ""},
        // 8. A name no NextFileName can carry is never written: the chain ends before it.
        {"--relink: a name with a backslash is never linked to", Where::LinuxOnly,
         {{"d/a.wav", Part(0, "x.wav"), Part(0, "")}, {"d/back\\slash.wav", Part(160, ""), {}}}, {"-q", "--relink", "d"}, 1,
         "",
         "kalimber: d/back\\slash.wav: not linked to: its name holds a backslash, which a NextFileName reads as a "
         "folder's end; d/a.wav ends its chain\n"},
        {"--relink: a name over 96 bytes is never linked to", Where::Everywhere,
         {{"a.wav", Part(0, "x.wav"), Part(0, "")}, {longName, Part(160, ""), {}}}, {"-q", "--relink", "a.wav", longName},
         1, "",
         "kalimber: " + longName + ": not linked to: its name is longer than the 96 bytes of a NextFileName; a.wav ends "
         "its chain\n"},
        // 10. A broken format has no duration to set the stop from.
        {"--stop-from-duration: a SampleRate of 0", Where::Everywhere, {{"a.wav", With(sample, kSampleRate, 0, 4), {}}},
         {"--stop-from-duration", "a.wav"}, 1, "a.wav: not written: no duration: the format's SampleRate 0 leaves the file none\n",
         "0 patched, 0 unchanged, 1 refused, 0 failed\n"},
        // 11. Bytes that a value does not show are named for what they are.
        {"a weekday mended is told", Where::Everywhere, {{"a.wav", With(sample, kStartWeekday, 3, 2), sample}},
         {"--shift", "+0ms", "a.wav"}, 0,
         "a.wav: StartTime weekday 3 -> 6, StopTime 2021-04-17 14:03:09.205 -> 2021-04-17 14:03:09.205\n",
         "StartTime: weekday 3 (1 file) -> weekday 6\n1 patched, 0 unchanged, 0 refused, 0 failed\n"},
        {"bytes after a NextFileName's end cleared are told", Where::Everywhere, {{"a.wav", tailed, named}},
         {"--set", "NextFileName=b.wav", "a.wav"}, 0, "a.wav: NextFileName bytes after its end cleared\n",
         "NextFileName: \"b.wav\" with bytes after its end (1 file) -> \"b.wav\"\n"
         "1 patched, 0 unchanged, 0 refused, 0 failed\n"},
        {"a write that changes no byte is unchanged", Where::Everywhere, {{"a.wav", sample, {}}},
         {"--shift", "+0ms", "a.wav"}, 0, "a.wav: unchanged\n", "0 patched, 1 unchanged, 0 refused, 0 failed\n"},
    };
    return {std::begin(rows), std::end(rows)};
}

INSTANTIATE_TEST_SUITE_P(Log, CommandLineRow, ::testing::ValuesIn(LogCases()), RowName);

}  // namespace
}  // namespace kalimber::test
