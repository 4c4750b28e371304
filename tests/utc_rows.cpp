// Rows of --utc as a user runs it: each report form, the pictures' time axis
// and --cut on UTC, a LocalToUTC that gives none, and the edits it refuses.
#include <cstring>
#include <string>
#include <vector>

#include "header/recording_header.h"
#include "tests/process_harness.h"
#include "tests/row_kit.h"

namespace kalimber::test {
namespace {

// A chain part of Part's (160 ms at offsetMs from the sample's start) whose
// receiver stored localToUtc.
SharedBytes At(int offsetMs, const std::string& next, std::int32_t localToUtc) {
    // The lambda captures offsetMs, next and localToUtc by copy, so it keeps no reference to this
    // call's arguments however late it runs.
    return SharedBytes([=] {
        Bytes bytes = Part(offsetMs, next);
        RecordingHeader header{};
        // Copying the first HeaderSize bytes into a RecordingHeader, setting one field and copying
        // them back leaves every other header field and every sample as Part made them; Part's
        // bytes must hold at least HeaderSize bytes.
        std::memcpy(&header, bytes.data(), HeaderSize);
        // The rows read UTC as the stored time plus LocalToUTC minutes. Stored 14:03:09.045 with
        // -60 gives 13:03:09.045. With -330 it gives 08:33:09.045, and with 600 it gives
        // 00:03:09.045 on the next day.
        header.Orva.LocalToUTC.Set(localToUtc);
        std::memcpy(bytes.data(), &header, HeaderSize);
        return bytes;
    });
}

// a.wav, b.wav and c.wav one after the other, from a receiver at UTC+1.
std::vector<File> ThreeAtUtcPlusOne() {
    // Each part lasts 160 ms and starts where the one before ends, so the chain runs 480 ms
    // without a gap. It runs from stored 14:03:09.045 to 14:03:09.525, and in UTC from
    // 13:03:09.045 to 13:03:09.525. a and b name the next part by bare file name; c names none.
    return {{"d/a.wav", At(0, "b.wav", -60), {}}, {"d/b.wav", At(160, "c.wav", -60), {}}, {"d/c.wav", At(320, "", -60), {}}};
}

// Each part must appear somewhere in standard output, in any order. A miss prints the part and the
// whole output.
std::function<void(const Exit&)> OutHolds(std::vector<std::string> parts) {
    return [parts](const Exit& e) {
        for (const std::string& part : parts) {
            EXPECT_NE(e.out.find(part), std::string::npos) << part << "\n" << e.out;
        }
    };
}

// d/out.wav's header keeps the receiver's own clock: its StartTime as stored.
std::function<void(const Exit&)> CutStoredFrom(std::string start) {
    return [start](const Exit&) {
        const Bytes out = ReadFileBytes("d/out.wav");
        // ASSERT_GE returns from the lambda before memcpy could read past the end of a file
        // shorter than a header.
        ASSERT_GE(out.size(), HeaderSize);
        RecordingHeader header{};
        std::memcpy(&header, out.data(), HeaderSize);
        const TimeStamp& t = header.Auxi.StartTime;
        char text[40];
        // Each field prints at least two digits, milliseconds three, so 9 s and 77 ms print as
        // 09.077, as the rows write it.
        std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", t.Hour.Get(), t.Minute.Get(), t.Second.Get(),
                      t.Millisecond.Get());
        // With LocalToUTC -60, a cut asked from 13:03:09.077 UTC must store 14:03:09.077, the
        // receiver's own clock.
        EXPECT_EQ(text, start);
        // The cut carries LocalToUTC over unchanged, so the new file converts to UTC just as its
        // source did.
        EXPECT_EQ(header.Orva.LocalToUTC.Get(), -60);
    };
}

// These are the UTC day, hour and minute of ThreeAtUtcPlusOne's parts; UtcRange adds only seconds
// and milliseconds.
const std::string kUtcDay = "2021-04-17T13:03:";

std::string UtcRange(const std::string& from, const std::string& to) {
    // UtcRange("09.077", "09.125") gives 2021-04-17T13:03:09.077..2021-04-17T13:03:09.125, which
    // is 48 ms inside a.wav's UTC span of 13:03:09.045 to 13:03:09.205.
    return kUtcDay + from + ".." + kUtcDay + to;
}

std::vector<Case> UtcCases() {
    const RowKit kit = MakeRowKit();
    const std::string sep = kit.sep;
    // 7 is no multiple of 15 minutes, so every row with LocalToUTC 7 expects this same reason: in
    // JSON, in the text report, in the SVG and in the refused cut.
    const std::string noQuarter =
        "LocalToUTC of 7 minutes is no whole number of quarter hours within 14 hours, and is not applied";
    // Worked against ThreeAtUtcPlusOne, the dry run's 09.189 to 09.221 crosses a's end at 09.205,
    // so it reads from a and then b. The stored 14:03 range lies an hour past the UTC session and
    // is refused. In the LocalToUTC change row, a spans UTC 13:03:09.045 to .205 and b, at -120,
    // spans 12:03:09.205 to .365. So 12:03:09.300 to 13:03:09.100 takes in both.
    const Case rows[] = {
        {"the text report adds each file's times in UTC", Where::Everywhere, {{"d/a.wav", At(0, "", -60), {}}},
         {"--utc", "d/a.wav"}, 0, "*", "", {},
         EndsWithOut("   WavFileDurationMillisec: 160\n   StartTime UTC: 2021-04-17 13:03:09.045\n"
                     "   StopTime UTC: 2021-04-17 13:03:09.205\n")},
        {"--brief shows StartTime in UTC, at UTC+5:30 and into the next day", Where::Everywhere,
         {{"d/a.wav", At(0, "", -330), {}}, {"d/b.wav", At(0, "", 600), {}}}, {"--utc", "--brief", "d/a.wav", "d/b.wav"},
         0,
         "StartTime UTC                Duration       CenterFreq        Bandwidth  Check                Path\n"
         "2021-04-17 08:33:09.045   0:00:00.160     7100.000 kHz      150.000 kHz  ok                   d/a.wav\n"
         "2021-04-18 00:03:09.045   0:00:00.160     7100.000 kHz      150.000 kHz  ok                   d/b.wav\n",
         Tally(2, 2, 0, 0)},
        {"a LocalToUTC of no quarter hour gives no UTC, and says why", Where::Everywhere,
         {{"d/a.wav", At(0, "", 7), {}}}, {"--utc", "--json", "d/a.wav"}, 0, "*", "", {},
         OutHolds({"\"utc\":{\"StartTime\":null,\"StopTime\":null,\"reason\":\"" + noQuarter + "\"}"})},
        {"the text report says so too", Where::Everywhere, {{"d/a.wav", At(0, "", 7), {}}}, {"--utc", "d/a.wav"}, 0, "*",
         "", {}, EndsWithOut("   UTC: none (" + noQuarter + ")\n")},
        {"--csv adds two columns, for the files and for the chains", Where::Everywhere, ThreeAtUtcPlusOne(),
         {"--utc", "--csv", "--chain", "--summary", "d/a.wav"}, 0,
         "chain,files,StartTime,StopTime,WavFileDurationMillisec,breaks,missing,loop,fork,first_break,StartTimeUTC,"
         "StopTimeUTC\nd/a.wav,3,2021-04-17 14:03:09.045,2021-04-17 14:03:09.525,480,0,,,,,2021-04-17 13:03:09.045,"
         "2021-04-17 13:03:09.525\n",
         "*"},
        {"--json gives a chain its times in UTC", Where::Everywhere, ThreeAtUtcPlusOne(),
         {"--utc", "--json", "--chain", "--summary", "d/a.wav"}, 0, "*", "*", {},
         OutHolds({"\"utc\":{\"StartTime\":\"2021-04-17 13:03:09.045\",\"StopTime\":\"2021-04-17 13:03:09.525\"}"})},
        {"--brief's chain line is in UTC", Where::Everywhere, ThreeAtUtcPlusOne(),
         {"--utc", "--brief", "--chain", "--summary", "d/a.wav"}, 0,
         "StartTime UTC                Duration       CenterFreq        Bandwidth  Check                Path\n"
         "chain d/a.wav: 3 files, 2021-04-17 13:03:09.045 to 2021-04-17 13:03:09.525 UTC, 0:00:00.480, holds together\n",
         "*"},
        {"--svg's time axis is UTC", Where::Everywhere, ThreeAtUtcPlusOne(), {"--utc", "--svg", "d/a.wav"}, 0, "*", "",
         {},
         OutHolds({"time in UTC (the headers' times plus their LocalToUTC), from 2021-04-17 13:03:09.045 to "
                   "2021-04-17 13:03:09.525",
                   "StartTime UTC 2021-04-17 13:03:09.045"})},
        {"--svg leaves out a file whose times have no UTC, and names it", Where::Everywhere,
         {{"d/a.wav", At(0, "", 7), {}}}, {"--utc", "--svg", "d/a.wav"}, 1, "*", "", {},
         OutHolds({"its times have no UTC: " + noQuarter})},
        {"--waterfall's strips carry their times in UTC", Where::Everywhere, ThreeAtUtcPlusOne(),
         {"--utc", "--waterfall", "-q", "--width", "64", "d/a.wav"}, 0, "*", "", {},
         OutHolds({"data-start=\"2021-04-17 13:03:09.045\" data-stop=\"2021-04-17 13:03:09.525\""})},
        {"--cut takes FROM..TO in UTC, and the new header keeps the stored clock", Where::Everywhere,
         ThreeAtUtcPlusOne(), {"--utc", "--cut", UtcRange("09.077", "09.125"), "-o", "d/out.wav", "d/a.wav"}, 0,
         "d/out.wav: 2021-04-17 13:03:09.077 UTC +0:00:00.048, 7100.000 kHz, 150 kHz wide, 0.0 MB\n", "", {},
         CutStoredFrom("14:03:09.077")},
        {"--cut --dry-run tells the UTC times too", Where::Everywhere, ThreeAtUtcPlusOne(),
         {"--utc", "--dry-run", "--cut", UtcRange("09.189", "09.221"), "-o", "d/out.wav", "d/a.wav"}, 0,
         "would write d/out.wav: 2021-04-17 13:03:09.189 UTC +0:00:00.032, 7100.000 kHz, 150 kHz wide, 0.0 MB, from "
         "d/a.wav bytes 110908 to 123196, d" + sep + "b.wav bytes 316 to 12604\n",
         ""},
        {"the stored times under --utc lie outside the session, told in UTC", Where::Everywhere, ThreeAtUtcPlusOne(),
         {"--utc", "--cut", "2021-04-17T14:03:09.077..2021-04-17T14:03:09.125", "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range lies outside the session, which runs from 2021-04-17 13:03:09.045 UTC to 2021-04-17 "
         "13:03:09.525 UTC; nothing is written\n"},
        {"--cut refuses a recording whose times have no UTC", Where::Everywhere, {{"d/a.wav", At(0, "", 7), {}}},
         {"--utc", "--cut", UtcRange("09.077", "09.125"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: d/a.wav: its times have no UTC: " + noQuarter + "; nothing is written\n"},
        {"--cut refuses a range across a change of LocalToUTC", Where::Everywhere,
         {{"d/a.wav", At(0, "b.wav", -60), {}}, {"d/b.wav", At(160, "", -120), {}}},
         {"--utc", "--cut", "2021-04-17T12:03:09.300..2021-04-17T13:03:09.100", "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range spans the change of LocalToUTC from -60 to -120 between d/a.wav and d" + sep +
             "b.wav; nothing is written\n"},
        {"an edit does not take --utc", Where::Everywhere, {{"d/a.wav", At(0, "", -60), {}}},
         {"--utc", "--cf", "7M", "d/a.wav"}, 2, "",
         "kalimber: --utc shows and takes times in UTC in a report, a picture or a cut; an edit takes and writes them "
         "as the headers store them\n" + kit.usageHint},
    };
    // The rows are copied from the array into the vector that ValuesIn reads.
    return {std::begin(rows), std::end(rows)};
}

// Each Case becomes one run of CommandLineRow, named by RowName, under the prefix Utc.
INSTANTIATE_TEST_SUITE_P(Utc, CommandLineRow, ::testing::ValuesIn(UtcCases()), RowName);

}  // namespace
}  // namespace kalimber::test
