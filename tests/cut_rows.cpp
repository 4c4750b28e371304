// Rows of --cut as a user runs it: cuts inside one file and across two and
// three, checked byte for byte against the chain; each refusal; long cuts.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <complex>
#include <cstring>
#include <bit>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "header/recording_header.h"
#include "tests/process_harness.h"
#include "tests/row_kit.h"
#include "tools/sample_recording.h"
#include "tools/signal_session.h"

namespace kalimber::test {
namespace {

namespace fs = std::filesystem;

// Each chain part's samples are read and compared in whole blocks. At 192000 frames a second, 3072
// frames last 16 ms, so a 160 ms part holds 10 blocks. A block index converts to a time by
// multiplying by 16 ms.
constexpr std::size_t kBlock = 12288;  // the parts' block: 3072 frames of 4 bytes, 16 ms
// This is the date and hour-minute prefix of every time in the rows. Range appends seconds and
// milliseconds to it, so "09.077" becomes 14:03:09.077 on the session's day.
const std::string kDay = "2021-04-17T14:03:";

// A chain part whose samples are its own, so that a byte out of place shows.
Bytes Distinct(int offsetMs, const std::string& next, int seed) {
    // Part supplies the header and chain link: offsetMs into the session, and the name of the next
    // file, or "" for the last.
    Bytes bytes = Part(offsetMs, next);
    // Only bytes past the header are overwritten, so the header Part built, with its times and
    // next name, stays as it was.
    for (std::size_t i = HeaderSize; i < bytes.size(); ++i) {
        // The seed term gives each part a different pattern, so a block taken from the wrong file
        // fails the byte comparison. The i / 251 term shifts the pattern as i grows, so it does
        // not repeat every 256 bytes.
        bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 131 + i / 251) & 0xFF);
    }
    return bytes;
}

// Made once a process: the rows share their bytes.
std::vector<File> ThreeParts() {
    // The function-local static builds the three parts on the first call only. Every row then gets
    // a copy of the same vector. The offsets 0, 160 and 320 ms make a chain with no gaps. With the
    // session start shown in the refusal rows, it runs from 09.045 to 09.525.
    static const std::vector<File> three = {{"d/a.wav", Distinct(0, "b.wav", 1), {}},
                                            {"d/b.wav", Distinct(160, "c.wav", 2), {}},
                                            {"d/c.wav", Distinct(320, "", 3), {}}};
    // The result is returned by value, so a row that replaces one part's bytes, as gap and
    // shortGap do, leaves the static untouched.
    return three;
}

std::uint64_t SizeOf(const char* path) {
    struct stat status {};
    // A path that stat cannot reach reads as size 0. A check that expects a real size then fails
    // instead of erroring.
    return stat(path, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

// The files of a folder, temporary ones included.
std::vector<std::string> Listed(const std::string& folder) {
    // Every directory entry is collected, so a temporary file left behind by an interrupted cut
    // makes the list differ from the inputs.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator has no set order. Sorting lets the list compare equal to kInputs and the
    // other sorted lists the rows give.
    std::sort(names.begin(), names.end());
    return names;
}

// These are the inputs of ThreeParts as they appear in d/, sorted, which is what NothingWritten
// expects by default.
const std::vector<std::string> kInputs = {"a.wav", "b.wav", "c.wav"};

// Blocks of a source: its name in d/, the first block and how many.
struct Slice {
    std::string file;
    // This is a block index inside the source's data, counted in kBlock units from the end of its
    // header.
    std::size_t first;
    // The count is of blocks, not bytes. Holds multiplies it by kBlock.
    std::size_t count;
};

std::string Stamp(const TimeStamp& t) {
    char text[40];
    // Only minute, second and millisecond are printed. So Holds compares "03:09.077" and ignores
    // the date and hour.
    std::snprintf(text, sizeof text, "%02u:%02u.%03u", t.Minute.Get(), t.Second.Get(), t.Millisecond.Get());
    return text;
}

// The cut d/out.wav holds exactly these blocks, and its header their times and sizes.
std::function<void(const Exit&)> Holds(std::vector<Slice> slices, std::string start, std::string stop) {
    // The slices and times are captured by value, because the returned check runs after CutCases
    // has returned.
    return [slices, start, stop](const Exit&) {
        const Bytes out = ReadFileBytes("d/out.wav");
        // ASSERT stops this check at once, so the memcpy of the header below never reads a file
        // shorter than a header.
        ASSERT_GE(out.size(), HeaderSize);
        Bytes expected;
        for (const Slice& slice : slices) {
            const Bytes source = ReadFileBytes("d/" + slice.file);
            // Example: slice {"a.wav", 2, 3} starts at byte HeaderSize + 2 × 12288. It takes 3 ×
            // 12288 bytes, the 32 to 80 ms of a.wav.
            const auto from = source.begin() + static_cast<std::ptrdiff_t>(HeaderSize + slice.first * kBlock);
            expected.insert(expected.end(), from, from + static_cast<std::ptrdiff_t>(slice.count * kBlock));
        }
        // The data must match the concatenated slices in order, and the file must hold nothing
        // past them.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + HeaderSize) && out.size() == HeaderSize + expected.size())
            << "the cut's samples differ from the chain's";
        RecordingHeader header{};
        // The header is copied out of the byte vector rather than cast in place, so its alignment
        // does not depend on the vector's storage.
        std::memcpy(&header, out.data(), HeaderSize);
        EXPECT_EQ(Stamp(header.Auxi.StartTime), start);
        EXPECT_EQ(Stamp(header.Auxi.StopTime), stop);
        // The data chunk's size counts the samples alone: for slice counts 2 + 2 it is 4 × 12288.
        EXPECT_EQ(header.Data.Size.Get(), expected.size());
        // A RIFF size excludes the 8 bytes of its own "RIFF" tag and size field.
        EXPECT_EQ(header.Riff.Size.Get(), out.size() - 8);
        // An empty next-file name marks the cut as a recording that stands alone, not part of a
        // chain.
        EXPECT_EQ(header.Auxi.NextFileName[0], 0);
        // The vendor chunk is compared with the first slice's source. So slices must not be empty,
        // and the cut takes that chunk from the file it starts in.
        const Bytes first = ReadFileBytes("d/" + slices.front().file);
        EXPECT_TRUE(std::equal(out.begin() + OrvaSpan.Offset, out.begin() + OrvaSpan.Offset + OrvaSpan.Length,
                               first.begin() + OrvaSpan.Offset)) << "the vendor chunk changed";
        // The tool's own report takes it as a supported recording of its span.
        const Exit json = RunToExit(".", {"--json", "d/out.wav"});
        // The cut file must also pass the tool's own reading, not just this byte check.
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_NE(json.out.find("\"Check\":\"ok\""), std::string::npos) << json.out;
        // The duration the tool reports is 16 ms per block. Three blocks must report 48.
        EXPECT_NE(json.out.find("\"WavFileDurationMillisec\":" + std::to_string(16 * (expected.size() / kBlock))),
                  std::string::npos) << json.out;
    };
}

// Nothing was written: the folder holds its inputs alone.
std::function<void(const Exit&)> NothingWritten(std::vector<std::string> inputs = kInputs) {
    // inputs is captured by value. The default is the three chain files; rows with other inputs
    // pass their own sorted list.
    return [inputs](const Exit&) { EXPECT_EQ(Listed("d"), inputs); };
}

// Example: Range("09.077", "09.125") gives the full FROM..TO text that --cut takes.
std::string Range(const std::string& from, const std::string& to) {
    return kDay + from + ".." + kDay + to;
}

// One second of I/Q at 192000 a second around 7100 kHz: tones on the dial
// (hertz, amplitude of full scale), or a square wave at full scale.
Bytes MakeTones(const std::vector<std::pair<double, double>>& tones, bool square) {
    // 192000 frames of 4 bytes each make one second of 16-bit I/Q.
    constexpr std::uint32_t frames = 192000;
    // The sample rate is set again below, so the data's rate does not rest on what MakeSessionPart
    // writes.
    RecordingHeader header = sample::MakeSessionPart(sample::SampleStart(), "");
    std::vector<std::uint8_t> data(frames * 4);
    // Each tone a phasor turned by its step a frame (in double precision its
    // error after a second is some 1e-11): quick to make in every test process.
    std::vector<std::complex<double>> phasors;
    std::vector<std::complex<double>> steps;
    for (const auto& [hertz, level] : tones) {
        // The phasor's start value is the tone's amplitude, a real number, so every tone starts at
        // phase zero.
        phasors.push_back(level);
        // The step turns by the tone's offset from 7100 kHz each frame. Example: 7097000 Hz gives
        // −3000 Hz, a turn of −2π·3000/192000 per frame.
        steps.push_back(std::polar(1.0, 2 * std::numbers::pi * (hertz - 7100000) / 192000.0));
    }
    // The sum is taken before each phasor is turned, so frame 0 holds the start values.
    for (std::uint32_t n = 0; n < frames; ++n) {
        std::complex<double> x = 0;
        for (std::size_t t = 0; t < phasors.size(); ++t) {
            x += phasors[t];
            phasors[t] *= steps[t];
        }
        if (square) {
            // The sign flips every 192 frames, a period of 384 frames: 192000 / 384 = 500.
            const double v = (n / 192) % 2 == 0 ? 1.0 : -1.0;  // 500 Hz
            x = {v, v};
        }
        const auto put = [&](std::size_t at, double value) {
            // The value is clamped to ±32767, so a sum of tones above full scale saturates instead
            // of wrapping. −32768 is never written.
            const auto sample = static_cast<std::int16_t>(std::clamp(std::lround(value * 32767), -32767L, 32767L));
            // The low byte is written first: WAV samples are little-endian whatever the host.
            data[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) & 0xFF);
            data[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(sample) >> 8);
        };
        put(n * 4, x.real());
        put(n * 4 + 2, x.imag());
    }
    // The rate is set explicitly because every offset in the steps above assumes 192000 frames a
    // second.
    header.Fmt.SampleRate.Set(192000);
    return sample::MakeRecording(header, data);
}

// The same, made when its row first reads it.
SharedBytes Tones(const std::vector<std::pair<double, double>>& tones, bool square = false) {
    // The copy of tones lives in the lambda. The bytes are built only when a row first reads them.
    return SharedBytes([tones, square] { return MakeTones(tones, square); });
}

// A chain whose sample format changes with the same block align: a.wav one
// second of 16-bit mono silence, then b.wav one second of 8-bit I/Q with a
// tone of a quarter of full scale at 7097 kHz.
std::vector<File> FormatChange() {
    using std::chrono::milliseconds;
    // a links to b.wav and lasts exactly one second. Its stop time is set so that b can start
    // right at it.
    RecordingHeader a = sample::MakeSessionPart(sample::SampleStart(), "b.wav");
    sample::SetTime(a.Auxi.StopTime, sample::SampleStart() + milliseconds{1000});
    a.Fmt.NumChannels.Set(1);
    // Mono 16-bit gives 2 bytes a frame. b, 8-bit I/Q, also gives 2, so only the channel count and
    // bit depth change across the chain.
    a.Fmt.BlockAlign.Set(2);
    // The byte rate is kept consistent with a block align of 2 at 192000 frames a second.
    a.Fmt.ByteRate.Set(192000 * 2);
    RecordingHeader b = sample::MakeSessionPart(sample::SampleStart() + milliseconds{1000}, "");
    sample::SetTime(b.Auxi.StopTime, sample::SampleStart() + milliseconds{2000});
    b.Fmt.BitPerSample.Set(8);
    b.Fmt.BlockAlign.Set(2);
    b.Fmt.ByteRate.Set(192000 * 2);
    // b is captured by value, so the lambda can build its file after FormatChange has returned.
    const auto toneFile = [b] {
        std::vector<std::uint8_t> tone(192000 * 2);
        // −3000 Hz from the 7100 kHz centre puts the tone at 7097 kHz.
        const std::complex<double> step = std::polar(1.0, 2 * std::numbers::pi * -3000.0 / 192000.0);
        std::complex<double> x = 0.25;
        for (std::uint32_t n = 0; n < 192000; ++n, x *= step) {
            // The 8-bit samples are unsigned around 128. A quarter of full scale spans about 128 ±
            // 32.
            tone[2 * n] = static_cast<std::uint8_t>(std::lround(128 + 127 * x.real()));
            tone[2 * n + 1] = static_cast<std::uint8_t>(std::lround(128 + 127 * x.imag()));
        }
        return sample::MakeRecording(b, tone);
    };
    // a's data is one second of 16-bit mono zeros, 192000 × 2 bytes, built only when first read.
    return {{"d/a.wav", SharedBytes([a] { return sample::MakeRecording(a, std::vector<std::uint8_t>(192000 * 2, 0)); }), {}},
            {"d/b.wav", SharedBytes(toneFile), {}}};
}

// The level in dB of full scale at hertz from the new centre, from a
// Hann-windowed DFT of 4096 frames of d/out.wav (16-bit or float I/Q).
double LevelAt(const Bytes& out, double hertz, double rate, bool floats) {
    // 4096 frames at 16000 a second is 256 ms, a window that fits inside the 960 ms the band rows
    // write.
    constexpr std::size_t n = 4096;
    const std::size_t frame = floats ? 8 : 4;
    std::complex<double> sum = 0;
    double windowSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The first 1024 frames are skipped, so the measurement starts clear of the cut's
        // beginning.
        const std::uint8_t* at = out.data() + HeaderSize + (i + 1024) * frame;
        double re = 0;
        double im = 0;
        if (floats) {
            float v[2];
            std::memcpy(v, at, 8);  // little-endian on every host the tests run on as data, checked below
            re = v[0];
            im = v[1];
        } else {
            // 16-bit samples are rebuilt little-endian and scaled so that 32767 reads as full
            // scale 1.0.
            re = static_cast<std::int16_t>(at[0] | at[1] << 8) / 32767.0;
            im = static_cast<std::int16_t>(at[2] | at[3] << 8) / 32767.0;
        }
        // The Hann window lowers leakage from other tones into the frequency being measured.
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / n);
        windowSum += w;
        // fmod keeps the phase argument within one turn, so its precision does not fall as i
        // grows.
        sum += w * std::complex<double>(re, im) * std::polar(1.0, -2 * std::numbers::pi * std::fmod(hertz * i / rate, 1.0));
    }
    // Dividing by the window's sum turns a tone of amplitude A into a magnitude near A: 0.25 gives
    // about −12 dB. The 1e-12 keeps silence from taking log10 of zero.
    return 20 * std::log10(std::abs(sum) / windowSum + 1e-12);
}

// The band 7090 to 7102 kHz of Tones: 16000 frames a second around 7096 kHz;
// each tone (from the new centre, and whether it is in the band) where it should be.
std::function<void(const Exit&)> BandHolds(std::vector<std::pair<double, bool>> heard, bool floats) {
    return [heard, floats](const Exit&) {
        const Bytes out = ReadFileBytes("d/out.wav");
        RecordingHeader header{};
        // The file must hold at least 6000 float frames' worth of bytes before LevelAt reads 1024
        // + 4096 frames of either size.
        ASSERT_GE(out.size(), HeaderSize + 6000 * 8);
        std::memcpy(&header, out.data(), HeaderSize);
        // 7090 to 7102 kHz is 12 kHz wide with its centre at 7096 kHz. The new rate of 16000
        // covers that band.
        EXPECT_EQ(header.Fmt.SampleRate.Get(), 16000u);
        // WAV format code 3 is IEEE float and 1 is integer PCM. A float frame is two 4-byte
        // floats, so 8 bytes.
        EXPECT_EQ(header.Fmt.AudioFormat.Get(), floats ? 3 : 1);
        EXPECT_EQ(header.Fmt.BlockAlign.Get(), floats ? 8 : 4);
        EXPECT_EQ(header.Auxi.CenterFreq.Get(), 7096000u);
        EXPECT_EQ(header.Auxi.Bandwidth.Get(), 12000u);
        if (floats && std::endian::native != std::endian::little) {
            return;  // the floats are read by a cast above
        }
        // Each heard frequency is an offset from 7096 kHz. An out-of-band tone is listed where it
        // would land after folding at 16000 a second.
        for (const auto& [hertz, inside] : heard) {
            SCOPED_TRACE(hertz);
            const double level = LevelAt(out, hertz, 16000, floats);
            if (inside) {
                // An in-band tone must keep its quarter-scale level within half a decibel.
                EXPECT_NEAR(level, 20 * std::log10(0.25), 0.5);
            } else {
                // A tone outside the band must be more than 60 dB below the in-band level wherever
                // it would fold to.
                EXPECT_LT(level, 20 * std::log10(0.25) - 60);
            }
        }
        const Exit json = RunToExit(".", {"--json", "d/out.wav"});
        // 960 ms is expected of the 992 ms range 09.045 to 10.037 in every band row.
        EXPECT_NE(json.out.find("\"WavFileDurationMillisec\":960"), std::string::npos) << json.out;
    };
}

std::vector<Case> CutCases() {
    // kit supplies the path separator the tool prints, the usage hint that follows usage errors,
    // and a sample recording.
    const RowKit kit = MakeRowKit();
    const std::string sep = kit.sep;
    std::vector<File> gap = ThreeParts();
    // b covers 160 to 320 ms. Starting c at 5320 ms leaves the 5000 ms gap that the gap row's
    // message names.
    gap[2].bytes = Distinct(5320, "", 3);  // five seconds after b
    std::vector<File> existing = ThreeParts();
    // kit.sample stands in d/ as an OUT that already exists, so the first refusal row finds it.
    existing.push_back({"d/out.wav", kit.sample, {}});
    // This copy lets the --force row's Before lambda write the same bytes by value.
    const Bytes sample = kit.sample;
    // A hundred files of 160 ms, each naming the next: made as the row starts,
    // not in every test process.
    Limits hundred = OpenFilesLimit(32);
    // The files are written when the row runs, not built in CutCases. Each p<i> starts 160·i ms in
    // and names p<i+1>.
    hundred.before = [] {
        fs::create_directory("d");
        for (int i = 0; i < 100; ++i) {
            // The last file's next name is empty, which ends the chain at p99.
            const std::string next = i + 1 < 100 ? "p" + std::to_string(i + 1) + ".wav" : "";
            WriteFileRaw("d/p" + std::to_string(i) + ".wav", Distinct(160 * i, next, i));
        }
    };
    Limits slow;
    // Every open is slowed by 500 ms, so SIGINT arrives while the cut is still being written.
    slow.slowOpenMs = "500";
    slow.signal = SIGINT;
    slow.signalAfterMs = 1750;  // three opens to read the chain, then the cut's first
    Limits killed = slow;
    // The same timing as slow, but SIGKILL cannot be handled. The row expects exit −1, and no OUT
    // and no temporary file.
    killed.signal = SIGKILL;
    // Ten seconds of 1000003 samples a second (a prime: no factor but 1), a
    // hole of 40 MB after its header; SIGTERM 700 ms into its band cut.
    Limits prime;
    prime.signal = SIGTERM;
    prime.signalAfterMs = 700;
    // Both lambdas of the prime row share this time point through the shared_ptr. The check reads
    // the instant that before stored.
    const auto primeStart = std::make_shared<std::chrono::steady_clock::time_point>();
    prime.before = [primeStart] {
        fs::create_directory("d");
        RecordingHeader header = sample::MakeSessionPart(sample::SampleStart(), "");
        header.Fmt.SampleRate.Set(1000003);
        // Four bytes a frame times 1000003 frames a second gives 4000012.
        header.Fmt.ByteRate.Set(4000012);
        WriteFileRaw("d/p.wav", sample::MakeRecording(header, {}));
        // 3256 blocks is 40009728 bytes, about ten seconds at 4000012 bytes a second. truncate
        // leaves them as a hole, not written data.
        ASSERT_EQ(truncate("d/p.wav", static_cast<off_t>(HeaderSize + 3256ULL * kBlock)), 0);
        *primeStart = std::chrono::steady_clock::now();
    };
    // kFsyncFails is preloaded so that fsync is slowed. A signal at 700 ms then lands while OUT is
    // being synced.
    Limits syncing;  // each fsync takes 1.5 s: Ctrl-C comes while OUT is synced
    syncing.preload = kFsyncFails;
    syncing.slowSyncMs = "1500";
    syncing.signal = SIGINT;
    syncing.signalAfterMs = 700;
    std::vector<File> shortGap = ThreeParts();  // b starts 45 ms after a ends: cut through
    // b moves from 160 to 205 ms, leaving a 45 ms gap after a ends at 09.205. c follows b with no
    // gap.
    shortGap[1].bytes = Distinct(205, "c.wav", 2);
    shortGap[2].bytes = Distinct(365, "", 3);
    // For reading the rows: the session starts at 09.045, so a time T falls in block (T − 09.045)
    // / 16 ms. Example: 09.173 is 128 ms in, block 8 of a.wav. So "across two files" takes blocks
    // 8–9 of a and 0–1 of b. In the dry-run row, byte 110908 of a.wav is 9 × 12288 past the header
    // offset that b.wav's byte 316 shows. Expected exits follow the shell's 128 + signal: 130 for
    // SIGINT, 143 for SIGTERM.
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
         "would write d/out.wav: 2021-04-17 14:03:09.189 +0:00:00.032, 7100.000 kHz, 150 kHz wide, 0.0 MB, from "
         "d/a.wav bytes 110908 to 123196, d" + sep + "b.wav bytes 316 to 12604\n",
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
        {"a range that reaches past its end", Where::LinuxOnly, ThreeParts(),
         {"--cut", Range("09.500", "09.600"), "-o", "d/out.wav", "d/a.wav"}, 1, "", "*", {}, NothingWritten()},
        {"a range wholly outside it", Where::LinuxOnly, ThreeParts(),
         {"--cut", "2022-01-01T00:00:00..2022-01-01T00:01:00", "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range lies outside the session, which runs from 2021-04-17 14:03:09.045 to "
         "2021-04-17 14:03:09.525; nothing is written\n", {}, NothingWritten()},
        {"a range that ends before it starts", Where::LinuxOnly, ThreeParts(),
         {"--cut", Range("09.100", "09.050"), "-o", "d/out.wav", "d/a.wav"}, 2, "",
         "kalimber: --cut: '" + Range("09.100", "09.050") + "' ends before it starts\n" + kit.usageHint, {},
         NothingWritten()},
        {"a range across a gap of the chain, the gap named", Where::Everywhere, gap,
         {"--cut", Range("09.300", "14.400"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range spans the gap of 5000 ms between d" + sep + "b.wav and d" + sep +
             "c.wav; nothing is written\n", {}, NothingWritten()},
        {"no -o", Where::LinuxOnly, ThreeParts(), {"--cut", Range("09.050", "09.052"), "d/a.wav"}, 2, "",
         "kalimber: --cut needs -o OUT, the new recording's name\n" + kit.usageHint},
        {"a write that fails as on a full disk leaves nothing", Where::Direct, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: d/out.wav: File too large; nothing is written\n", FileSizeLimit(50000), NothingWritten()},
        {"Ctrl-C mid-cut leaves no OUT and no temporary file", Where::Direct, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "-o", "d/out.wav", "d/a.wav"}, 130, "",
         "kalimber: interrupted; nothing is written\n", slow, NothingWritten()},
        {"a band of a prime rate cut at the full rate stops within a second of SIGTERM", Where::Direct, {},
         {"--cut", Range("09.045", "19.045"), "--band", "7080k:7120k", "-o", "d/out.wav", "d/p.wav"}, 143, "",
         "kalimber: interrupted; nothing is written\n", prime,
         [started = primeStart](const Exit&) {
             // The time counts from the moment the hole file was made, so it includes the tool's
             // start as well as the 700 ms to SIGTERM.
             const auto took = std::chrono::steady_clock::now() - *started;
             EXPECT_LT(took, std::chrono::milliseconds(700 + 1000)) << "SIGTERM came at 700 ms";
             // Only p.wav may remain: no OUT and no temporary file.
             EXPECT_EQ(Listed("d"), (std::vector<std::string>{"p.wav"}));
             // The 40 MB file is removed here so it does not stay in the folder after the row.
             fs::remove("d/p.wav");
         }},
        {"Ctrl-C while the whole cut is synced keeps it and says so", Where::Direct, ThreeParts(),
         {"--cut", Range("09.077", "09.125"), "-o", "d/out.wav", "d/a.wav"}, 0,
         "d/out.wav: 2021-04-17 14:03:09.077 +0:00:00.048, 7100.000 kHz, 150 kHz wide, 0.0 MB\n",
         "interrupted once the cut was whole: d/out.wav is kept\n", syncing,
         Holds({{"a.wav", 2, 3}}, "03:09.077", "03:09.125")},
        {"SIGKILL mid-cut leaves no OUT and no temporary file", Where::Direct, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "-o", "d/out.wav", "d/a.wav"}, -1, "", "", killed,
         NothingWritten()},
        {"a sparse cut past 4 GiB becomes a chain that --chain follows", Where::LinuxOnly, {},
         {"--cut", "2021-04-17T14:03:09.045..2021-04-17T15:39:09.045", "-o", "d/out.wav", "d/big.wav"}, 0,
         "d/out.wav: 2021-04-17 14:03:09.045 +1:33:12.400, 7100.000 kHz, 150 kHz wide, 4295.0 MB\n"
         "d/out-002.wav: 2021-04-17 15:36:21.445 +0:02:47.600, 7100.000 kHz, 150 kHz wide, 128.7 MB\n", "",
         Before([] {
             fs::create_directory("d");
             // Part(0, "") provides a header and one part's data. truncate then grows the file.
             WriteFileRaw("d/big.wav", Part(0, ""));
             // 96 minutes, a hole; the system's own calls, which are 64-bit on
             // every CPU here (a 32-bit std::filesystem may not be).
             ASSERT_EQ(truncate("d/big.wav", static_cast<off_t>(HeaderSize + 360000ULL * kBlock)), 0);
         }),
         [](const Exit&) {
             // 349525 blocks is the most that fits below 4 GiB: 349525 × 12288 = 4294963200, and
             // HeaderSize still keeps the file under 2³².
             EXPECT_EQ(SizeOf("d/out.wav"), HeaderSize + 349525ULL * kBlock);
             EXPECT_LT(SizeOf("d/out.wav"), 1ULL << 32);
             // The rest of the 360000 blocks, 10475 of them, go into out-002.wav: 10475 × 16 ms =
             // 2:47.600, as printed.
             EXPECT_EQ(SizeOf("d/out-002.wav"), HeaderSize + 10475ULL * kBlock);
             // --chain must follow out.wav into out-002.wav through the next name the cut wrote,
             // and report the full 96 minutes.
             const Exit chain = RunToExit(".", {"--chain", "--brief", "d/out.wav"});
             EXPECT_EQ(chain.status, 0) << chain.out << chain.err;
             EXPECT_NE(chain.out.find("2 files, 2021-04-17 14:03:09.045 to 2021-04-17 15:39:09.045, 1:36:00.000, "
                                      "holds together"), std::string::npos) << chain.out;
             // All three files are removed because each runs to gigabytes of apparent size.
             fs::remove("d/big.wav");
             fs::remove("d/out.wav");
             fs::remove("d/out-002.wav");
         }},
        {"a part that a stopped cut left without OUT is named as such, and kept", Where::LinuxOnly, {},
         {"--cut", "2021-04-17T14:03:09.045..2021-04-17T15:39:09.045", "-o", "d/out.wav", "d/big.wav"}, 1, "",
         "kalimber: d/out-002.wav is there already, and d/out.wav is not: a part of a cut that was stopped before it "
         "was whole? --force replaces it; nothing is written\n",
         Before([] {
             fs::create_directory("d");
             WriteFileRaw("d/big.wav", Part(0, ""));
             ASSERT_EQ(truncate("d/big.wav", static_cast<off_t>(HeaderSize + 360000ULL * kBlock)), 0);
             // This out-002.wav stands in d/ without an out.wav, which is the state a cut stopped
             // between its parts would leave.
             WriteFileRaw("d/out-002.wav", Part(0, ""));
         }),
         [](const Exit&) {
             // The stray part must be kept, not replaced or removed, and no OUT is written.
             EXPECT_EQ(Listed("d"), (std::vector<std::string>{"big.wav", "out-002.wav"}));
             fs::remove("d/big.wav");
         }},
        {"a band: a tone in it keeps its level, one a quarter width outside and one that would fold in are 60 dB down",
         Where::Everywhere, {{"d/a.wav", Tones({{7097000, 0.25}, {7105500, 0.25}, {7114000, 0.25}}), {}}},
         {"--cut", Range("09.045", "10.037"), "--band", "7090k:7102k", "-o", "d/out.wav", "d/a.wav"}, 0,
         "d/out.wav: 2021-04-17 14:03:09.045 +0:00:00.960, 7096.000 kHz, 12 kHz wide, 0.1 MB\n", "", {},
         BandHolds({{1000, true}, {-6500, false}, {2000, false}}, false)},
        {"a band as floats; a tone below the band and one far off", Where::Everywhere,
         {{"d/a.wav", Tones({{7091000, 0.25}, {7086000, 0.25}, {7050000, 0.25}}), {}}},
         {"-q", "--cut", Range("09.045", "10.037"), "--band", "7.09M:7.102M", "--float", "-o", "d/out.wav", "d"}, 0, "",
         "", {}, BandHolds({{-5000, true}, {6000, false}, {-46000 + 48000, false}}, true)},
        {"a band that would clip is scaled down, and says so", Where::Everywhere, {{"d/a.wav", Tones({}, true), {}}},
         {"--cut", Range("09.045", "10.037"), "--band", "7090k:7102k", "-o", "d/out.wav", "d/a.wav"}, 0, "*",
         "*", {},
         [](const Exit& exit) {
             EXPECT_NE(exit.err.find("d/out.wav: scaled down by "), std::string::npos) << exit.err;
             EXPECT_NE(exit.err.find(" dB, so that no sample clips"), std::string::npos) << exit.err;
             const Bytes out = ReadFileBytes("d/out.wav");
             int most = 0;
             for (std::size_t i = HeaderSize; i + 1 < out.size(); i += 2) {
                 most = std::max(most, std::abs(static_cast<int>(static_cast<std::int16_t>(out[i] | out[i + 1] << 8))));
             }
             // The output must reach close to full scale, so it was scaled down only as far as
             // needed to avoid clipping.
             EXPECT_GE(most, 32000);
             EXPECT_LE(most, 32767);
         }},
        {"a band of the second stretch of a chain whose format changes is read in its own format", Where::Everywhere,
         FormatChange(),
         {"-q", "--cut", Range("10.045", "11.037"), "--band", "7090k:7102k", "-o", "d/out.wav", "d/a.wav"}, 0, "", "",
         {}, BandHolds({{1000, true}, {-7000, false}}, false)},
        {"a range across a change of format is refused, naming it", Where::Everywhere, FormatChange(),
         {"--cut", Range("09.545", "10.545"), "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the range spans the change of CnkNumChan from 1 to 2 between d/a.wav and d" + sep +
             "b.wav; nothing is written\n",
         {}, NothingWritten({"a.wav", "b.wav"})},
        {"a band at the edge of the recording is refused, naming the recording's band", Where::Everywhere,
         {{"d/a.wav", Tones({}), {}}},
         {"--cut", Range("09.045", "10.037"), "--band", "7004k:7010k", "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: the band 7004.000 kHz to 7010.000 kHz lies too near the edge of the recording's, which runs from "
         "7004.000 kHz to 7196.000 kHz: the filter's edge needs 1500 Hz (a quarter of the band's width) between the "
         "band and each edge; nothing is written\n",
         {}, NothingWritten({"a.wav"})},
        {"FROM and TO the same", Where::LinuxOnly, ThreeParts(),
         {"--cut", Range("09.100", "09.100"), "-o", "d/out.wav", "d/a.wav"}, 2, "",
         "kalimber: --cut: '" + Range("09.100", "09.100") + "' holds no time: FROM and TO are the same\n" +
             kit.usageHint},
        {"a range that ends in a gap the cut runs through says where the cut ends", Where::Everywhere, shortGap,
         {"--cut", Range("09.125", "09.230"), "-o", "d/out.wav", "d/a.wav"}, 0,
         "d/out.wav: 2021-04-17 14:03:09.125 +0:00:00.080, 7100.000 kHz, 150 kHz wide, 0.1 MB\n",
         "the range ends in the gap after d/a.wav: the cut ends at 2021-04-17 14:03:09.205\n", {},
         Holds({{"a.wav", 5, 5}}, "03:09.125", "03:09.205")},
        {"a band outside the recording's is refused", Where::Everywhere, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "--band", "7000k:7010k", "-o", "d/out.wav", "d/a.wav"}, 1, "",
         "kalimber: no recording of the range holds the band 7000.000 to 7010.000 kHz; d/a.wav holds 7004.000 to "
         "7196.000 kHz; nothing is written\n", {},
         NothingWritten()},
        {"--rate that is no whole part of the rate", Where::LinuxOnly, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "--band", "7090k:7102k", "--rate", "14k", "-o", "d/out.wav", "d/a.wav"},
         1, "",
         "kalimber: --rate 14000 Hz is no whole part of the recording's 192000 Hz that holds the band and its edges "
         "(at least 15000 Hz); nothing is written\n", {}, NothingWritten()},
        {"--float without --band", Where::LinuxOnly, ThreeParts(),
         {"--cut", Range("09.050", "09.300"), "--float", "-o", "d/out.wav", "d/a.wav"}, 2, "",
         "kalimber: --float needs --band\n" + kit.usageHint},
        {"the README's catch, cut from the signal night, and its waterfall, made by the commands it shows",
         Where::Direct, {},
         {"--cut", "2026-11-28T22:01:05..2026-11-28T22:01:25", "--band", "7103k:7107k", "-o", "catch.wav", "night"}, 0,
         "catch.wav: 2026-11-28 22:01:05.000 +0:00:20.000, 7105.000 kHz, 4 kHz wide, 0.5 MB\n", "",
         Before([] {
             fs::create_directory("night");
             // The session is written into night/, the folder the row's command cuts from.
             ASSERT_TRUE(sample::WriteSignalSession("night"));
         }),
         [](const Exit&) {
             const Exit picture = RunToExit(".", {"--waterfall", "--width", "400", "--fft", "64", "catch.wav"});
             EXPECT_EQ(picture.status, 0) << picture.err;
             // Only pixel data is dropped from the comparison, so the SVG's structure must match
             // the docs' catch.svg. Carriage returns are removed first, so line endings do not
             // matter.
             EXPECT_EQ(WithoutPixels(WithoutCr(picture.out)), WithoutPixels(SourceText("docs/catch.svg")));
         }},
        {"a cut across a hundred files under a limit of 32 open files", Where::Direct, {},
         {"-q", "--cut", "2021-04-17T14:03:09.045..2021-04-17T14:03:25.045", "-o", "d/out.wav", "d/p0.wav"}, 0, "", "",
         hundred,
         [](const Exit&) {
             // 100 parts of 10 blocks each make 1000 blocks, the 16 s from 09.045 to 25.045.
             EXPECT_EQ(SizeOf("d/out.wav"), HeaderSize + 1000ULL * kBlock);
             const Bytes out = ReadFileBytes("d/out.wav");
             const Bytes last = ReadFileBytes("d/p99.wav");
             // The cut's last 10 blocks must equal p99.wav's data. This shows the chain was
             // followed to its end under the 32-file limit.
             EXPECT_TRUE(std::equal(last.begin() + HeaderSize, last.begin() + HeaderSize + 10 * kBlock,
                                    out.end() - 10 * kBlock)) << "the last file's blocks end the cut";
         }},
        {"--cut writes a recording: a report form does not go with it", Where::LinuxOnly, ThreeParts(),
         {"--cut", Range("09.050", "09.052"), "-o", "d/out.wav", "--json", "d/a.wav"}, 2, "",
         "kalimber: --cut writes a new recording; --json does not go with it\n" + kit.usageHint},
    };
    // Each row becomes one value of the parameterized suite below.
    return {std::begin(rows), std::end(rows)};
}

// RowName names each instance, presumably from its row's text, and CommandLineRow runs each Case
// as the tool's command line.
INSTANTIATE_TEST_SUITE_P(Cut, CommandLineRow, ::testing::ValuesIn(CutCases()), RowName);

}  // namespace
}  // namespace kalimber::test
