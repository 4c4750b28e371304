// The shared makings of the command line's row tables, built once a table
// when the tests are listed.
#include "tests/row_kit.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>

#include "tests/expected_text.h"
#include "tools/sample_recording.h"

namespace kalimber::test {

// The leading "x" and line feed let the rest of the name stand as lines of its own, shaped like a
// report's section heading and duration line, if a report prints the name unescaped.
const std::string kForgedNext = "x\n---Additional Information---\n   WavFileDurationMillisec: 86400000";

std::string RowKit::ReportOf(const std::string& path, const Bytes& bytes) const {
    std::string report = sampleReport;
    // The 10 is the length of "sample.wav"; only its first place in the stored report is swapped
    // for path, and the report must hold that name, or replace throws out_of_range.
    report.replace(report.find("sample.wav"), 10, path);
    // Only the sample's own bytes reuse the report cut from the stored run; any other bytes get a
    // heading built here from kRule and ReportOfBytes.
    return bytes == SampleRecording() ? report
                                      : "Selected file: \n" + path + "\n\n" + kRule + "\n" + ReportOfBytes(bytes);
}

namespace {

RowKit BuildRowKit() {
    RowKit kit;
    kit.windows = EndsWith(kExe, ".exe");
    kit.sep = kit.windows ? "\\" : "/";
    kit.run = SourceText("tests/data/sample_run.txt");
    // The sample's report is the run's text between the opening banner and the command-list
    // banner; if that banner were absent, substr would run to the end.
    kit.sampleReport = kit.run.substr(kBanner.size(), kit.run.find(kCmdListBanner) - kBanner.size());
    kit.sample = SampleRecording();
    kit.plain = PlainWav(400);
    // Needs a sample longer than 100 bytes.
    kit.shortFile = Bytes(kit.sample.begin(), kit.sample.begin() + 100);
    kit.emptyWav = PlainWav(0);
    kit.patched = Patched(kit.sample, 7050000, 192000);
    kit.patchedCf = Patched(kit.sample, 7050000, 150000);
    // Built in a lambda called at once, so the header edits stay local and forged is set in one
    // expression.
    kit.forged = [] {
        RecordingHeader h = sample::MakeHeader(1000);
        // The serial number mixes a line feed with terminal control bytes; SetText is given the
        // field's size to bound the copy.
        sample::SetText(h.Orva.SN, sizeof h.Orva.SN, "A\nB\x1B[31mC\xC2\x9B");
        sample::SetText(h.Auxi.NextFileName, sizeof h.Auxi.NextFileName, kForgedNext);
        return RecordingWith(h, 1000);
    }();
    kit.csvHeader =
        "path,size,Check,WavFileDurationMillisec,StartTime,StopTime,CenterFreq,Bandwidth,CnkSampleRate,"
        "CnkNumChan,CnkBitPerSample,CnkAudioFormat,SN,NextFileName,error\n";
    kit.csvSampleTail =
        ",123296,ok,160,2021-04-17 14:03:09.045,2021-04-17 14:03:09.205,7100000,150000,192000,2,16,1,"
        "KLB-0042-7731,,\n";
    kit.csvEmptyWavTail = ",44,not-orva,,,,,,48000,2,16,1,,,\n";  // no AUXI, ORVA or DATA chunk: empty
    kit.usageHint = "Try 'kalimber --help'.\n";
    kit.missing = "No such file or directory";
    // Three-digit names a100 to a199 sort in the same order as their numbers, and all before
    // z.wav, which is pushed last as the 101st file.
    for (int i = 0; i < 100; ++i) {
        kit.hundredThenZ.push_back({"d/a" + std::to_string(100 + i) + ".wav", WellFormedRecording(1000), {}});
    }
    kit.hundredThenZ.push_back({"d/z.wav", WellFormedRecording(1000), {}});
    const Bytes small = WellFormedRecording(1000);
    const Bytes smallPatched = Patched(small, 7050000, 150000);
    // Both tables share one small recording; the patched table carries smallPatched as its third
    // member where the other leaves it empty.
    for (int i = 0; i < 200; ++i) {
        kit.twoHundred.push_back({"d/a" + std::to_string(100 + i) + ".wav", small, {}});
        kit.twoHundredPatched.push_back({"d/a" + std::to_string(100 + i) + ".wav", small, smallPatched});
    }
    return kit;
}

}  // namespace

// Built once a process: every table starts from it.
RowKit MakeRowKit() {
    // The static local is built on the first call only; the kit is returned by value, so each
    // table gets its own copy to change.
    static const RowKit kit = BuildRowKit();
    return kit;
}

Bytes OddRecording() {
    RecordingHeader h = sample::MakeHeader(1000);
    sample::SetText(h.Orva.SN, sizeof h.Orva.SN, "SN\xFF\xC3");
    // A NUL inside the RIFF identifier.
    h.Riff.Id[2] = 0;
    h.Orva.Options1 = 6;
    return RecordingWith(h, 1000);
}

std::string Tally(int files, int recordings, int notOrva, int unreadable) {
    // Only the recordings count switches between singular and plural; unsupported-version and
    // truncated are always 0.
    return std::to_string(files) + " files: " + std::to_string(recordings) +
           (recordings == 1 ? " recording, " : " recordings, ") + std::to_string(notOrva) +
           " not-orva, 0 unsupported-version, 0 truncated, " + std::to_string(unreadable) + " could not be read\n";
}

std::function<void(const Exit&)> ProgressShown(const std::string& verb) {
    return [verb](const Exit& e) {
        EXPECT_NE(e.rawErr.find("\r" + verb + " "), std::string::npos) << e.rawErr;
        // 101 is the size of hundredThenZ, whose first files are named d/a1xx.
        EXPECT_NE(e.rawErr.find(" of 101: d/a1"), std::string::npos) << e.rawErr;
        // After the last line drawn: a carriage return, blanks over it, another.
        const std::size_t wipe = e.rawErr.find('\r', e.rawErr.rfind("\r" + verb) + 1);
        ASSERT_NE(wipe, std::string::npos) << e.rawErr;
        const std::size_t after = e.rawErr.find_first_not_of(' ', wipe + 1);
        // At least one blank must follow the wipe's carriage return, and the next other character
        // must be a second carriage return.
        EXPECT_TRUE(after > wipe + 1 && after != std::string::npos && e.rawErr[after] == '\r') << e.rawErr;
    };
}

Bytes Part(int offsetMs, const std::string& next, std::uint32_t centerFreq) {
    RecordingHeader h = sample::MakeSessionPart(sample::SampleStart() + std::chrono::milliseconds{offsetMs}, next);
    h.Auxi.CenterFreq.Set(centerFreq);
    return RecordingWith(h, sample::SampleDataBytes);
}

std::vector<File> ChainOfFive() {
    return {{"a.wav", Part(0, "b.wav"), {}},
            {"b.wav", Part(160, "c.wav"), {}},
            {"c.wav", Part(320, "d.wav"), {}},
            {"d.wav", Part(480, "e.wav"), {}},
            {"e.wav", Part(640, ""), {}}};
}

std::vector<File> GapAndFix() {
    // b.wav ends at 320 ms, so c.wav at 5320 ms leaves a 5000 ms gap; its 7050000 Hz differs from
    // the default 7100000.
    return {{"a.wav", Part(0, "b.wav"), {}}, {"b.wav", Part(160, "c.wav"), {}}, {"c.wav", Part(5320, "", 7050000), {}}};
}

std::string Section(int files, const std::string& first, const std::string& last, const std::string& start,
                    const std::string& stop, int duration, const std::string& lines) {
    // Two blanks follow the day, as in the text mode's time format.
    return "\n---Chain---\n   Files: " + std::to_string(files) + "\n   First: " + first + "\n   Last: " + last +
           "\n   StartTime: " + (start.find('/') == std::string::npos ? "2021/4/17  " : "") + start +
           "\n   StopTime:  " + (stop.find('/') == std::string::npos ? "2021/4/17  " : "") + stop +
           "\n   WavFileDurationMillisec: " + std::to_string(duration) + "\n" + lines;
}

std::function<void(const Exit&)> EndsWithOut(std::string tail) {
    return [tail](const Exit& e) { EXPECT_TRUE(EndsWith(e.out, tail)) << e.out; };
}

// A picture with each PNG and each figure of dB taken out: its layout, its
// texts and its strips' places and attributes, the same on every machine.
std::string WithoutPixels(std::string svg) {
    for (std::size_t at = svg.find("base64,"); at != std::string::npos; at = svg.find("base64,", at + 1)) {
        // Keeps "base64," and the closing quote, dropping only the encoded payload between them.
        svg.erase(at + 7, svg.find('"', at) - at - 7);
    }
    for (std::size_t at = svg.find(" dB"); at != std::string::npos; at = svg.find(" dB", at + 1)) {
        std::size_t start = at;
        // Walks back over digits, points and minus signs, so "-12.5 dB" becomes " dB"; the search
        // then resumes just past that " dB".
        while (start > 0 && (std::isdigit(static_cast<unsigned char>(svg[start - 1])) || svg[start - 1] == '.' ||
                             svg[start - 1] == '-')) {
            --start;
        }
        svg.erase(start, at - start);
        at = start;
    }
    return svg;
}

}  // namespace kalimber::test
