// Rows of --cut as a user runs it: cuts inside one file and across two and
// three, checked byte for byte against the chain; each refusal; long cuts.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>

#include "header/recording_header.h"
#include "tests/process_harness.h"
#include "tests/row_kit.h"

namespace kalimber::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBlock = 12288;  // the parts' block: 3072 frames of 4 bytes, 16 ms
const std::string kDay = "2021-04-17T14:03:";

// A chain part whose samples are its own, so that a byte out of place shows.
Bytes Distinct(int offsetMs, const std::string& next, int seed) {
    Bytes bytes = Part(offsetMs, next);
    for (std::size_t i = HeaderSize; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 131 + i / 251) & 0xFF);
    }
    return bytes;
}

std::vector<File> ThreeParts() {
    return {{"d/a.wav", Distinct(0, "b.wav", 1), {}},
            {"d/b.wav", Distinct(160, "c.wav", 2), {}},
            {"d/c.wav", Distinct(320, "", 3), {}}};
}

// The files of a folder, temporary ones included.
std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> kInputs = {"a.wav", "b.wav", "c.wav"};

// Blocks of a source: its name in d/, the first block and how many.
struct Slice {
    std::string file;
    std::size_t first;
    std::size_t count;
};

std::string Stamp(const TimeStamp& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%02u:%02u.%03u", t.Minute.Get(), t.Second.Get(), t.Millisecond.Get());
    return text;
}

// The cut d/out.wav holds exactly these blocks, and its header their times and sizes.
std::function<void(const Exit&)> Holds(std::vector<Slice> slices, std::string start, std::string stop) {
    return [slices, start, stop](const Exit&) {
        const Bytes out = ReadFileBytes("d/out.wav");
        ASSERT_GE(out.size(), HeaderSize);
        Bytes expected;
        for (const Slice& slice : slices) {
            const Bytes source = ReadFileBytes("d/" + slice.file);
            const auto from = source.begin() + static_cast<std::ptrdiff_t>(HeaderSize + slice.first * kBlock);
            expected.insert(expected.end(), from, from + static_cast<std::ptrdiff_t>(slice.count * kBlock));
        }
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + HeaderSize) && out.size() == HeaderSize + expected.size())
            << "the cut's samples differ from the chain's";
        RecordingHeader header{};
        std::memcpy(&header, out.data(), HeaderSize);
        EXPECT_EQ(Stamp(header.Auxi.StartTime), start);
        EXPECT_EQ(Stamp(header.Auxi.StopTime), stop);
        EXPECT_EQ(header.Data.Size.Get(), expected.size());
        EXPECT_EQ(header.Riff.Size.Get(), out.size() - 8);
        EXPECT_EQ(header.Auxi.NextFileName[0], 0);
        const Bytes first = ReadFileBytes("d/" + slices.front().file);
        EXPECT_TRUE(std::equal(out.begin() + OrvaSpan.Offset, out.begin() + OrvaSpan.Offset + OrvaSpan.Length,
                               first.begin() + OrvaSpan.Offset)) << "the vendor chunk changed";
        // The tool's own report takes it as a supported recording of its span.
        const Exit json = RunToExit(".", {"--json", "d/out.wav"});
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_NE(json.out.find("\"Check\":\"ok\""), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("\"WavFileDurationMillisec\":" + std::to_string(16 * (expected.size() / kBlock))),
                  std::string::npos) << json.out;
    };
}

// Nothing was written: the folder holds its inputs alone.
std::function<void(const Exit&)> NothingWritten(std::vector<std::string> inputs = kInputs) {
    return [inputs](const Exit&) { EXPECT_EQ(Listed("d"), inputs); };
}

std::string Range(const std::string& from, const std::string& to) {
    return kDay + from + ".." + kDay + to;
}

std::vector<Case> CutCases() {
    const RowKit kit = MakeRowKit();
    const std::string sep = kit.sep;
    std::vector<File> gap = ThreeParts();
    gap[2].bytes = Distinct(5320, "", 3);  // five seconds after b
    std::vector<File> existing = ThreeParts();
    existing.push_back({"d/out.wav", kit.sample, {}});
    const Bytes sample = kit.sample;
    Limits slow;
    slow.slowOpenMs = "500";
    slow.signal = SIGINT;
    slow.signalAfterMs = 1750;  // three opens to read the chain, then the cut's first
    Limits killed = slow;
    killed.signal = SIGKILL;
    const Case rows[] = {
        {"inside one file on block boundaries", Where::Everywhere, ThreeParts(),
         {"--cut", Range("09.077", "09.125"), "-o", "d/out.wav", "d/a.wav"}, 0,
         "d/out.wav: 2021-04-17 14:03:09.077 +0:00:00.048, 7100.000 kHz, 150 kHz wide, 0.0 MB\n", "", {},
         Holds({{"a.wav", 2, 3}}, "03:09.077", "03:09.125")},
        {"a range inside a block takes the whole block", Where::Everywhere, ThreeParts(),
         {"-q", "--cut", Range("09.050", "09.052"), "-o", "d/out.wav", "d"}, 0, "", "", {},
         Holds({{"a.wav", 0, 1}}, "03:09.045", "03:09.061")},
        {"across two files", Where::Everywhere, ThreeParts(),
         {"-q", "--cut", Range("09.173", "09.237"), "-o", "d/out.wav", "d/a.wav"}, 0, "", "", {},
         Holds({{"a.wav", 8, 2}, {"b.wav", 0, 2}}, "03:09.173", "03:09.237")},
        {"across three files", Where::Everywhere, ThreeParts(),
         {"-q", "--cut", Range("09.189", "09.381"), "-o", "d/out.wav", "d"}, 0, "", "", {},
         Holds({{"a.wav", 9, 1}, {"b.wav", 0, 10}, {"c.wav", 0, 1}}, "03:09.189", "03:09.381")},
        {"--dry-run tells the files, the span and the bytes, and writes nothing", Where::Everywhere, ThreeParts(),
         {"--dry-run", "--cut", Range("09.189", "09.221"), "-o", "d/out.wav", "d/a.wav"}, 0,
         "would write d/out.wav: 2021-04-17 14:03:09.189 +0:00:00.032, 7100.000 kHz, 150 kHz wide, 0.0 MB, from d" +
             sep + "a.wav bytes 110908 to 123196, d" + sep + "b.wav bytes 316 to 12604\n",
         "", {}, NothingWritten()},
        {"an OUT that is there is refused without --force", Where::Everywhere, existing,
         {"--cut", Range("09.050", "09.052"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: d/out.wav is there already; --force replaces it; nothing is written\n"},
        {"--force replaces it", Where::Everywhere, ThreeParts(),
         {"-q", "--force", "--cut", Range("09.050", "09.052"), "-o", "d/out.wav", "d/a.wav"}, 0, "", "",
         Before([sample] { WriteFileRaw("d/out.wav", sample); }),
         Holds({{"a.wav", 0, 1}}, "03:09.045", "03:09.061")},
        {"an OUT that is an input is refused, even with --force", Where::Everywhere, ThreeParts(),
         {"--force", "--cut", Range("09.050", "09.052"), "-o", "d/./b.wav", "d/a.wav"}, 1, "",
         "kalimber: d/./b.wav is one of the recordings cut from; nothing is written\n", {}, NothingWritten()},
        {"an OUT that is an input by another name is refused", Where::LinuxOnly, ThreeParts(),
         {"--force", "--cut", Range("09.050", "09.052"), "-o", "d/other.wav", "d/a.wav"}, 1, "",
         "kalimber: d/other.wav is one of the recordings cut from; nothing is written\n",
         Before([] { fs::create_hard_link("d/c.wav", "d/other.wav"); }),
         NothingWritten({"a.wav", "b.wav", "c.wav", "other.wav"})},
        {"a range that reaches before the session", Where::Everywhere, ThreeParts(),
         {"--cut", Range("09.000", "09.100"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range reaches outside the session, which runs from 2021-04-17 14:03:09.045 to "
         "2021-04-17 14:03:09.525; nothing is written\n", {}, NothingWritten()},
        {"a range that reaches past its end", Where::Everywhere, ThreeParts(),
         {"--cut", Range("09.500", "09.600"), "-o", "d/out.wav", "d/a.wav"}, 1, "", "*", {}, NothingWritten()},
        {"a range wholly outside it", Where::Everywhere, ThreeParts(),
         {"--cut", "2022-01-01T00:00:00..2022-01-01T00:01:00", "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range lies outside the session, which runs from 2021-04-17 14:03:09.045 to "
         "2021-04-17 14:03:09.525; nothing is written\n", {}, NothingWritten()},
        {"a range that ends before it starts", Where::Everywhere, ThreeParts(),
         {"--cut", Range("09.100", "09.050"), "-o", "d/out.wav", "d/a.wav"}, 2, "",
         "kalimber: --cut: '" + Range("09.100", "09.050") + "' ends before it starts\n" + kit.usageHint, {},
         NothingWritten()},
        {"a range across a gap of the chain, the gap named", Where::Everywhere, gap,
         {"--cut", Range("09.300", "14.400"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range spans the gap of 5000 ms between d" + sep + "b.wav and d" + sep +
             "c.wav; nothing is written\n", {}, NothingWritten()},
        {"no -o", Where::Everywhere, ThreeParts(), {"--cut", Range("09.050", "09.052"), "d/a.wav"}, 2, "",
         "kalimber: --cut needs -o OUT, the new recording's name\n" + kit.usageHint},
        {"a write that fails as on a full disk leaves nothing", Where::Direct, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: d/out.wav: File too large; nothing is written\n", FileSizeLimit(50000), NothingWritten()},
        {"Ctrl-C mid-cut leaves no OUT and no temporary file", Where::Direct, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "-o", "d/out.wav", "d/a.wav"}, 130, "",
         "kalimber: interrupted; nothing is written\n", slow, NothingWritten()},
        {"SIGKILL mid-cut leaves no OUT and no temporary file", Where::Direct, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "-o", "d/out.wav", "d/a.wav"}, -1, "", "", killed,
         NothingWritten()},
        {"a sparse cut past 4 GiB becomes a chain that --chain follows", Where::Direct, {},
         {"--cut", "2021-04-17T14:03:09.045..2021-04-17T15:39:09.045", "-o", "d/out.wav", "d/big.wav"}, 0,
         "d/out.wav: 2021-04-17 14:03:09.045 +1:33:12.400, 7100.000 kHz, 150 kHz wide, 4295.0 MB\n"
         "d/out-002.wav: 2021-04-17 15:36:21.445 +0:02:47.600, 7100.000 kHz, 150 kHz wide, 128.7 MB\n", "",
         Before([] {
             fs::create_directory("d");
             WriteFileRaw("d/big.wav", Part(0, ""));
             fs::resize_file("d/big.wav", HeaderSize + 360000 * kBlock);  // 96 minutes, a hole
         }),
         [](const Exit&) {
             EXPECT_EQ(fs::file_size("d/out.wav"), HeaderSize + 349525 * kBlock);
             EXPECT_LT(fs::file_size("d/out.wav"), 1ULL << 32);
             EXPECT_EQ(fs::file_size("d/out-002.wav"), HeaderSize + 10475 * kBlock);
             const Exit chain = RunToExit(".", {"--chain", "--brief", "d/out.wav"});
             EXPECT_EQ(chain.status, 0) << chain.out << chain.err;
             EXPECT_NE(chain.out.find("2 files, 2021-04-17 14:03:09.045 to 2021-04-17 15:39:09.045, 1:36:00.000, "
                                      "holds together"), std::string::npos) << chain.out;
             fs::remove("d/big.wav");
             fs::remove("d/out.wav");
             fs::remove("d/out-002.wav");
         }},
        {"--cut writes a recording: a report form does not go with it", Where::Everywhere, ThreeParts(),
         {"--cut", Range("09.050", "09.052"), "-o", "d/out.wav", "--json", "d/a.wav"}, 2, "",
         "kalimber: --cut writes a new recording; --json does not go with it\n" + kit.usageHint},
    };
    return {std::begin(rows), std::end(rows)};
}

INSTANTIATE_TEST_SUITE_P(Cut, CommandLineRow, ::testing::ValuesIn(CutCases()), RowName);

}  // namespace
}  // namespace kalimber::test
