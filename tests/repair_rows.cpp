// Rows of the repair options: every edit through the real executable, the
// bytes of each file checked afterwards, and the slips that write nothing.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/expected_text.h"
#include "tests/process_harness.h"
#include "tools/sample_recording.h"

namespace kalimber::test {
namespace {

// Builds the table of repair rows (--set, --where, --shift, --start, --chain,
// --stop-from-duration, --relink, --fix-sizes, and their JSON form) that the CommandLineRow suite
// runs through the tool. Each row's files start as the sample recording, edited byte by byte with
// Put and PutText. A second set of bytes gives what the file must hold afterwards; where it is
// left empty, the file must be unchanged. Usage slips share one shape through the usage lambda.
// Rows whose outcome text alone cannot show run a check that reads the files or starts the tool
// again. The table is built once, when gtest instantiates the suite.
constexpr std::size_t kStart = 44;  // StartTime; StopTime follows at 60
// A stamp is eight two-byte words, 16 bytes, so StopTime starts at 44 + 16 = 60, right after
// StartTime.
constexpr std::size_t kStop = 60;

// A stamp's eight words, day of week third, as the file stores them.
struct Stamp {
    // In order: year, month, day of week (0 Sunday, 6 Saturday), day, hour, minute, second,
    // millisecond; the day of week is stored, not derived, so a row can write one that disagrees
    // with the date.
    std::uint16_t Words[8];
};

// Writes value little-endian, low byte first, over width bytes; e.g. 7050000 (0x6B9310) in 4 bytes
// is 10 93 6B 00. The bytes are taken by value and the edited copy returned, so calls nest; at()
// throws std::out_of_range for an offset past the end.
Bytes Put(Bytes bytes, std::size_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

// Word i goes to offset + 2i, so a stamp covers 16 bytes.
Bytes Put(Bytes bytes, std::size_t offset, const Stamp& stamp) {
    for (std::size_t i = 0; i < 8; ++i) {
        bytes = Put(std::move(bytes), offset + 2 * i, stamp.Words[i], 2);
    }
    return bytes;
}

// The whole field is zeroed first, so a shorter text leaves zero bytes behind it; a text of
// exactly width bytes leaves no zero at all.
Bytes PutText(Bytes bytes, std::size_t offset, std::size_t width, const std::string& text) {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset + width), 0);
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// The sample with its start and stop as given.
Bytes Timed(const Stamp& start, const Stamp& stop) {
    // Only the two stamps differ from the sample; every other byte, sizes included, stays the
    // sample's.
    return Put(Put(SampleRecording(), kStart, start), kStop, stop);
}

// One file of a split recording, 160 ms long, offsetMs after the sample's
// start, naming next.
Bytes Part(int offsetMs, const std::string& next) {
    // Each part is 160 ms long, so parts at offsets 0, 160, 320 follow one another with no gap.
    const RecordingHeader h =
        sample::MakeSessionPart(sample::SampleStart() + std::chrono::milliseconds{offsetMs}, next);
    return RecordingWith(h, sample::SampleDataBytes);
}

// Rows give the bytes afterwards in full, so the tool must change only the fields a row names.
std::vector<Case> RepairCases() {
    const Bytes sample = SampleRecording();
    const std::string hint = "Try 'kalimber --help'.\n";
    // Expected lines for files found in folder d join folder and name with this separator.
    const std::string sep = EndsWith(kExe, ".exe") ? "\\" : "/";  // as a folder's files are named
    // A slip writes nothing: a.wav has no bytes afterwards, so it must be left as it was, and the
    // run exits 2 with the error and the help hint.
    auto usage = [&](const char* name, std::vector<std::string> arguments, const std::string& error) {
        return Case{name, Where::Everywhere, {{"a.wav", sample, {}}}, std::move(arguments), 2, "",
                    "kalimber: " + error + "\n" + hint};
    };
    // Exactly fills the 96-byte NextFileName; one byte more is refused below.
    const std::string x96(96, 'x');
    // The sample starts on Saturday 2021-04-17 at 14:03:09.045 and stops 160 ms later.
    const Stamp sampleStart{{2021, 4, 6, 17, 14, 3, 9, 45}};
    // 45 + 160 ms: the sample's stop, used where a row needs the real stop back.
    const Stamp sampleStop{{2021, 4, 6, 17, 14, 3, 9, 205}};
    // Offsets in the order of the --set arguments: 80 ADFrequency, 84 IFFrequency, 92 IQOffset, 96
    // DBOffset, 100 MaxVal, 104 Unused4, 108 Unused5; 76 takes --cf's 4294967295.
    Bytes bounds = Put(Put(sample, 80, 4294967295u, 4), 84, 0, 4);  // ADFrequency, IFFrequency
    bounds = Put(Put(Put(bounds, 92, 4294967295u, 4), 96, 0, 4), 100, 4294967295u, 4);
    bounds = Put(Put(Put(bounds, 104, 1, 4), 108, 4294967295u, 4), 76, 4294967295u, 4);
    // The rows name no day of week, so the 1 and 5 here are what the tool must work out for
    // 1601-01-01 and 30827-12-31.
    bounds = Put(Put(bounds, kStart, Stamp{{1601, 1, 1, 1, 0, 0, 0, 0}}), kStop, Stamp{{30827, 12, 5, 31, 23, 59, 59, 999}});
    bounds = PutText(bounds, 112, 96, x96);
    // A session renamed and shuffled: twenty files 160 ms apart whose links
    // name their old names; relinked, each names the next in time.
    std::vector<File> shuffled;
    // (i * 7) % 20 runs through 0 to 19 once each, since 7 and 20 share no factor: r10, r17, r24,
    // r11 and so on, names out of step with time.
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) {
        names.push_back("d/r" + std::to_string((i * 7) % 20 + 10) + ".wav");
    }
    for (int i = 0; i < 20; ++i) {
        // The last part links to nothing; substr(2) drops "d/", as a link names a file without its
        // folder.
        const std::string next = i + 1 < 20 ? names[static_cast<std::size_t>(i + 1)].substr(2) : "";
        shuffled.push_back({names[static_cast<std::size_t>(i)], Part(i * 160, "old" + std::to_string(i + 1) + ".wav"),
                            Part(i * 160, next)});
    }
    // A recording cut short at 1000 bytes, its sizes those of the whole file.
    const Bytes cut(sample.begin(), sample.begin() + 1000);
    // With --start 2021-04-17T15:00:00, a's 14:03:09.045 moves by 56 min 50.955 s, 3410955 ms, the
    // offset its row expects afterwards; b and c keep their 160 ms steps behind it.
    const Bytes chainA = Part(0, "b.wav");
    // CenterFreq at offset 76 set to 14.2 MHz: a file of a second band, for the --where rows.
    const Bytes fourteen = Put(sample, 76, 14200000, 4);
    // A file cut to 1000 bytes should say RIFF.CnkSize 1000 - 8 = 992 and DATA.CnkSize 1000 - 316
    // = 684, the header being 316 bytes, the values its row expects.
    const Case rows[] = {
        {"--set: every settable field at its bounds", Where::Everywhere, {{"a.wav", sample, bounds}},
         {"--set", "ADFrequency=4.294967295GHz", "--set", "IFFrequency=0", "--set", "IQOffset=4294967295",
          "--set", "dboffset=0", "--set", "MaxVal=4294967295", "--set", "Unused4=1", "--set", "Unused5=4294967295",
          "--set", "NextFileName=" + x96, "--set", "StartTime=1601-01-01T00:00:00", "--set",
          "StopTime=30827-12-31 23:59:59.999", "--cf", "4294967295", "-q", "a.wav"},
         0, "", ""},
        usage("--set: a number past 32 bits", {"--set", "MaxVal=4294967296", "a.wav"},
              "--set MaxVal: '4294967296' is not a whole number from 0 to 4294967295"),
        // A field's value: a FIELD without =, an empty number, and digits past
        // what the reader takes, each refused (leading zeros keep the value small).
        // A label that several chunks share names the forms that pick one.
        usage("--where: a label of five chunks", {"--where", "CnkSize=16", "a.wav"},
              "--where: 'CnkSize' is a label of more than one chunk; name one: RIFF.CnkSize, FMT.CnkSize, "
              "AUXI.CnkSize, ORVA.CnkSize, DATA.CnkSize"),
        usage("--where: no field at all", {"--where", "Nope=16", "a.wav"},
              "--where: 'Nope' is no field of the report (a label such as CenterFreq, CHUNK.Label such as "
              "RIFF.CnkSize, or Check)"),
        usage("--set: a FIELD without =", {"--set", "CenterFreq", "a.wav"},
              "--set: 'CenterFreq' is not FIELD=VALUE"),
        usage("--set: an empty number", {"--set", "IQOffset=", "a.wav"},
              "--set IQOffset: '' is not a whole number from 0 to 4294967295"),
        usage("--where: an empty frequency", {"--where", "CenterFreq=", "a.wav"},
              "--where CenterFreq: '' is not a frequency in hertz (7050000, 7050k, 7.05M or 7.05MHz)"),
        usage("--where: an empty number", {"--where", "IQOffset=", "a.wav"},
              "--where IQOffset: '' is not a whole number from 0 to 4294967295"),
        usage("--set: a number of 11 digits", {"--set", "IQOffset=12345678901", "a.wav"},
              "--set IQOffset: '12345678901' is not a whole number from 0 to 4294967295"),
        usage("--set: 1 in 20 digits", {"--set", "IQOffset=00000000000000000001", "a.wav"},
              "--set IQOffset: '00000000000000000001' is not a whole number from 0 to 4294967295"),
        usage("--where: 20 nines", {"--where", "DBOffset=99999999999999999999", "a.wav"},
              "--where DBOffset: '99999999999999999999' is not a whole number from 0 to 4294967295"),
        usage("--set: a time before 1601", {"--set", "StartTime=1600-12-31T23:59:59", "a.wav"},
              "--set StartTime: '1600-12-31T23:59:59' is not a time YYYY-MM-DDTHH:MM:SS[.mmm] on a real date from "
              "1601 to 30827"),
        usage("--set: a NextFileName of 97 bytes", {"--set", "NextFileName=" + x96 + "y", "a.wav"},
              "--set NextFileName: '" + x96 + "y' is longer than 96 bytes"),
        usage("--set: a field of another chunk", {"--set", "SN=x", "a.wav"},
              "--set: 'SN' cannot be set; the fields that can: StartTime, StopTime, CenterFreq, ADFrequency, "
              "IFFrequency, Bandwidth, IQOffset, DBOffset, MaxVal, Unused4, Unused5, NextFileName"),
        usage("--set and --cf on one field", {"--cf", "7M", "--set", "centerfreq=7M", "a.wav"},
              "CenterFreq is set twice"),
        usage("--set StartTime with --shift", {"--shift", "1h", "--set", "StartTime=2021-01-01T00:00:00", "a.wav"},
              "--set StartTime= excludes --shift"),
        usage("--set NextFileName with --relink", {"--relink", "--set", "NextFileName=", "a.wav"},
              "--set NextFileName= excludes --relink"),
        usage("--relink with --chain", {"--relink", "--chain", "a.wav"},
              "--relink writes the links that --chain follows; the two do not go together"),
        usage("--shift: not whole milliseconds", {"--shift", "+0.0005s", "a.wav"},
              "--shift: '+0.0005s' is not a duration in whole milliseconds (+1h, -1h30min, +2.5s, -250ms or "
              "-01:30:00)"),
        // The calendar's numbers stop at 15 digits: 1 ms in 16, and 20 nines
        // that would overflow, are refused, as is a year of 16 digits.
        usage("--shift: 1 ms in 16 digits", {"--shift", "+0000000000000001ms", "a.wav"},
              "--shift: '+0000000000000001ms' is not a duration in whole milliseconds (+1h, -1h30min, +2.5s, -250ms "
              "or -01:30:00)"),
        usage("--shift: a number of 16 digits", {"--shift", "+1234567890123456ms", "a.wav"},
              "--shift: '+1234567890123456ms' is not a duration in whole milliseconds (+1h, -1h30min, +2.5s, -250ms "
              "or -01:30:00)"),
        usage("--shift: 20 nines", {"--shift", "-99999999999999999999ms", "a.wav"},
              "--shift: '-99999999999999999999ms' is not a duration in whole milliseconds (+1h, -1h30min, +2.5s, "
              "-250ms or -01:30:00)"),
        usage("--start: a year of 16 digits", {"--start", "0000000000002021-04-17T15:00:00", "a.wav"},
              "--start: '0000000000002021-04-17T15:00:00' is not a time YYYY-MM-DDTHH:MM:SS[.mmm] on a real date "
              "from 1601 to 30827"),
        {"--start without --chain takes one file", Where::Everywhere, {{"d/a.wav", sample, {}}, {"d/b.wav", sample, {}}},
         {"--start", "2021-04-17T15:00:00", "d/a.wav", "d"}, 2, "",
         "kalimber: --start without --chain takes one file; the PATHs name 2\n" + hint},
        // The calendar: month and year ends, leap days, the weekday.
        {"--shift over a month end", Where::Everywhere,
         {{"a.wav", Timed({{2021, 4, 5, 30, 23, 30, 0, 0}}, {{2021, 4, 5, 30, 23, 59, 0, 0}}),
           Timed({{2021, 5, 6, 1, 0, 30, 0, 0}}, {{2021, 5, 6, 1, 0, 59, 0, 0}})}},
         {"--shift", "+1h", "a.wav"}, 0,
         "a.wav: StartTime 2021-04-30 23:30:00.000 -> 2021-05-01 00:30:00.000, StopTime 2021-04-30 23:59:00.000 -> "
         "2021-05-01 00:59:00.000\n",
         "StartTime: 2021-04-30 23:30:00.000 (1 file) -> 2021-05-01 00:30:00.000\n"
         "StopTime: 2021-04-30 23:59:00.000 (1 file) -> 2021-05-01 00:59:00.000\n"
         "1 patched, 0 unchanged, 0 refused, 0 failed\n"},
        {"--shift onto a leap day, and past a year that is none", Where::Everywhere,
         {{"a.wav", Timed({{2024, 2, 3, 28, 12, 0, 0, 0}}, {{2024, 2, 3, 28, 12, 0, 0, 0}}),
           Timed({{2024, 2, 4, 29, 12, 0, 0, 0}}, {{2024, 2, 4, 29, 12, 0, 0, 0}})},
          {"b.wav", Timed({{2100, 2, 0, 28, 12, 0, 0, 0}}, {{2100, 2, 0, 28, 12, 0, 0, 0}}),
           Timed({{2100, 3, 1, 1, 12, 0, 0, 0}}, {{2100, 3, 1, 1, 12, 0, 0, 0}})}},
         {"--shift", "1d", "a.wav", "b.wav"}, 0, "*",
         "StartTime: 2024-02-28 12:00:00.000 (1 file), 2100-02-28 12:00:00.000 (1 file) -> each moved by +1d\n"
         "StopTime: 2024-02-28 12:00:00.000 (1 file), 2100-02-28 12:00:00.000 (1 file) -> each moved by +1d\n"
         "2 patched, 0 unchanged, 0 refused, 0 failed\n"},
        {"--shift back over a year end, forth over another", Where::Everywhere,
         {{"a.wav", Timed({{2022, 1, 6, 1, 0, 0, 0, 0}}, {{2022, 1, 6, 1, 0, 0, 0, 0}}),
           Timed({{2021, 12, 5, 31, 23, 59, 59, 999}}, {{2021, 12, 5, 31, 23, 59, 59, 999}})}},
         {"--shift=-1ms", "-q", "a.wav"}, 0, "", ""},
        {"--shift below 1601 is refused, nothing written", Where::Everywhere,
         {{"a.wav", Timed({{1601, 1, 1, 1, 0, 0, 0, 100}}, {{1601, 1, 1, 1, 0, 0, 0, 200}}), {}}},
         {"--shift", "-0:00:00.250", "a.wav"}, 1, "a.wav: not written: StartTime would leave the years 1601 to 30827\n",
         "0 patched, 0 unchanged, 1 refused, 0 failed\n"},
        {"--shift of a stamp that is no date is refused", Where::Everywhere,
         {{"a.wav", Timed({{2021, 13, 6, 17, 14, 3, 9, 45}}, sampleStop), {}}}, {"--shift", "1s", "a.wav"}, 1,
         "a.wav: not written: StartTime 2021-13-17 14:03:09.045 is no real date from 1601 to 30827\n",
         "0 patched, 0 unchanged, 1 refused, 0 failed\n"},
        {"--chain --start moves a chain as a whole", Where::Everywhere,
         {{"c/a.wav", chainA, Part(3410955, "b.wav")}, {"c/b.wav", Part(160, "c.wav"), Part(3411115, "c.wav")},
          {"c/c.wav", Part(320, ""), Part(3411275, "")}},
         {"--chain", "--start", "2021-04-17T15:00:00", "-q", "c/a.wav"}, 0, "", ""},
        {"--stop-from-duration where the stop was never written", Where::Everywhere,
         {{"a.wav", Timed(sampleStart, sampleStart), sample}}, {"--stop-from-duration", "a.wav"}, 0,
         "a.wav: StopTime 2021-04-17 14:03:09.045 -> 2021-04-17 14:03:09.205\n",
         "StopTime: 2021-04-17 14:03:09.045 (1 file) -> 2021-04-17 14:03:09.205\n"
         "1 patched, 0 unchanged, 0 refused, 0 failed\n"},
        {"--relink a renamed and shuffled session: one chain, no break", Where::Everywhere, shuffled,
         {"--relink", "-q", "d"}, 0, "", "", {},
         [](const Exit&) {
             // The relink's files afterwards are only partly checked by bytes; this second run
             // proves that the links now join all 20 files into one chain with no break.
             const Exit chain = RunToExit(".", {"--chain", "--summary", "d"});
             EXPECT_EQ(chain.status, 0) << chain.out << chain.err;
             EXPECT_NE(chain.out.find("Files: 20\n"), std::string::npos) << chain.out;
         }},
        {"--fix-sizes on a recording cut short", Where::Everywhere,
         {{"a.wav", cut, Put(Put(cut, 4, 992, 4), 312, 684, 4)}}, {"--fix-sizes", "a.wav"}, 0,
         "a.wav: RIFF.CnkSize 123288 -> 992, DATA.CnkSize 122980 -> 684\n",
         "RIFF.CnkSize: 123288 (1 file) -> 992\nDATA.CnkSize: 122980 (1 file) -> 684\n"
         "1 patched, 0 unchanged, 0 refused, 0 failed\n"},
        // 4 GiB and 100 bytes: the RIFF size is held at its largest, the data size is exact.
        {"--fix-sizes past 4 GiB", Where::Everywhere, {}, {"--fix-sizes", "-q", "big.wav"}, 0, "", "",
         Before([] { MakeSparseRecording("big.wav", sample::MakeHeader(0), (4LL << 30) + 100); }),
         [](const Exit&) {
             // The first 316 bytes hold the header up to and including the data size at 312.
             Bytes head(316);
             std::ifstream("big.wav", std::ios::binary).read(reinterpret_cast<char*>(head.data()), 316);
             // Putting a value that is already there returns the same bytes, so the equality holds
             // only if RIFF.CnkSize is 4294967295 and DATA.CnkSize is (4 GiB + 100) - 316 =
             // 4294967080. The RIFF size, 4294967388, would not fit in 32 bits.
             EXPECT_TRUE(Put(head, 4, 4294967295u, 4) == head && Put(head, 312, 4294967080u, 4) == head);
             // The file's length must not change: --fix-sizes rewrites fields, neither cutting nor
             // growing the file.
             EXPECT_EQ(std::filesystem::file_size("big.wav"), (4ULL << 30) + 100);
         }},
        {"--where picks one band of two", Where::Everywhere,
         {{"d/a.wav", sample, Put(sample, 76, 7050000, 4)}, {"d/b.wav", fourteen, {}}},
         {"--cf", "7.05M", "--where", "CenterFreq=7.1M", "d"}, 0,
         "d" + sep + "a.wav: CenterFreq 7100000 -> 7050000\nd" + sep + "b.wav: skipped: CenterFreq is 14200000, not 7100000\n",
         "CenterFreq: 7100000 (1 file) -> 7050000\n1 patched, 0 unchanged, 0 refused, 0 failed, 1 skipped\n"},
        // A --where that matches no file is a typo more likely than a wish:
        // told, and the run fails, in a patch, a chain's patch and a report.
        {"--where that matches no file, patched", Where::Everywhere, {{"d/a.wav", sample, {}}, {"d/b.wav", fourteen, {}}},
         {"--cf", "7.05M", "--where", "CenterFreq=7.01M", "d"}, 1,
         "d" + sep + "a.wav: skipped: CenterFreq is 7100000, not 7010000\nd" + sep +
             "b.wav: skipped: CenterFreq is 14200000, not 7010000\n",
         "0 patched, 0 unchanged, 0 refused, 0 failed, 2 skipped\n"
         "kalimber: no file matches --where CenterFreq=7010000\n"},
        {"--where that matches no file, a chain patched quietly", Where::Everywhere, {{"a.wav", sample, {}}},
         {"-q", "--chain", "--cf", "7.05M", "--where", "Bandwidth=1", "--where", "check=ok", "a.wav"}, 1, "",
         "kalimber: no file matches --where Bandwidth=1 --where Check=ok\n"},
        {"--where that matches no file, reported", Where::Everywhere, {{"a.wav", sample, {}}},
         {"--json", "--where", "check=not-orva", "a.wav"}, 1, "",
         "kalimber: no file matches --where Check=not-orva\n"},
        {"--where in a report shows what matches", Where::Everywhere, {{"a.wav", sample, {}}, {"b.wav", fourteen, {}}},
         {"--csv", "--where", "check=ok", "--where", "RIFF.CnkSize=123288", "--where", "CenterFreq=14200k", "a.wav",
          "b.wav"},
         0, "*", "",
         {},
         [](const Exit& e) { EXPECT_EQ(e.out.find("a.wav"), std::string::npos) << e.out; }},
        {"JSON of a repair: times in the report's form", Where::Everywhere,
         {{"a.wav", sample, Put(sample, 104, 5, 4)}}, {"--json", "--set", "Unused4=5", "--stop-from-duration", "a.wav"},
         0, "*", "*", {},
         [](const Exit& e) {
             // "before" gives StopTime split into its words: 205 ms and Saturday (6), the sample's
             // stop before --stop-from-duration rewrote it.
             const nlohmann::json j = nlohmann::json::parse(e.out);
             EXPECT_EQ(j["before"]["StopTime"]["Millisecond"], 205);
             EXPECT_EQ(j["before"]["StopTime"]["DayOfWeek"], 6);
             EXPECT_EQ(j["after"]["Unused4"], 5);
             // "after" holds only what changed, so a CenterFreq left alone must not appear.
             EXPECT_TRUE(j["after"].find("CenterFreq") == j["after"].end());
         }},
    };
    // Copied into a vector, which ValuesIn takes whole when the suite is registered.
    return {std::begin(rows), std::end(rows)};
}

// RowName gives each row a test name of its own, so one row can be picked with --gtest_filter.
INSTANTIATE_TEST_SUITE_P(Repair, CommandLineRow, ::testing::ValuesIn(RepairCases()), RowName);

}  // namespace
}  // namespace kalimber::test
