// Scratch folders, output capture and whole-run helpers shared by the tests.
// POSIX only: the test suite runs on the build host.
#include "tests/test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "run/run_image.h"
#include "header/print.h"
#include "run/run.h"
#include "tests/expected_text.h"
#include "tools/sample_recording.h"

namespace kalimber::test {

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kalimber-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, which is why it needs the string's own writable
    // buffer.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    // path_ is set only after mkdtemp succeeds.
    path_ = pattern;
    // The previous directory is saved before changing into the new folder, so the destructor can
    // return to it.
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
    ResetProcessState();  // closes what a run left open inside the folder
    // The error_code overloads keep the destructor from throwing. The old directory is restored
    // first, and only then is the folder removed.
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
}

Bytes ReadFileBytes(const std::string& path) {
    Bytes bytes;
    sample::ReadFileBytes(path, bytes);
    return bytes;
}

void WriteFileText(const std::string& path, const std::string& text) {
    WriteFileRaw(path, Bytes(text.begin(), text.end()));
}

void WriteFileRaw(const std::string& path, const Bytes& bytes) {
    // Throws so that a test stops at once instead of going on without its file.
    if (!sample::WriteFileBytes(path, bytes)) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes WellFormedRecording(std::uint32_t dataBytes) {
    return RecordingWith(sample::MakeHeader(dataBytes), dataBytes);
}

Bytes RecordingWith(const RecordingHeader& header, std::uint32_t dataBytes) {
    return sample::MakeRecording(header, sample::MakeSamples(dataBytes));
}

Bytes PlainWav(std::uint32_t dataBytes) {
    Bytes bytes(44);
    auto put = [&bytes](std::size_t offset, std::uint32_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    auto id = [&bytes](std::size_t offset, const char (&text)[5]) {
        std::memcpy(bytes.data() + offset, text, 4);
    };
    id(0, "RIFF");
    // The RIFF size field counts everything after its own 8 bytes: 44 − 8 + dataBytes = 36 +
    // dataBytes.
    put(4, 36 + dataBytes, 4);
    id(8, "WAVE");
    id(12, "fmt ");
    // A format chunk of 16 bytes, the plain PCM layout.
    put(16, 16, 4);
    put(20, 1, 2);  // integer samples, 2 channels of 16 bits at 48 kHz
    put(22, 2, 2);
    put(24, 48000, 4);
    // The byte rate is 48000 frames × 4 bytes a frame = 192000, and the block align below is 2
    // channels × 2 bytes = 4.
    put(28, 48000 * 4, 4);
    put(32, 4, 2);
    put(34, 16, 2);
    id(36, "data");
    put(40, dataBytes, 4);
    const Bytes samples = sample::MakeSamples(dataBytes);
    // The header is sized from the samples MakeSamples returned, and those samples follow the
    // header at byte 44.
    bytes.resize(44 + samples.size());
    std::copy(samples.begin(), samples.end(), bytes.begin() + 44);
    return bytes;
}

Bytes Patched(Bytes bytes, std::uint32_t centerFreq, std::uint32_t bandwidth) {
    for (std::size_t i = 0; i < 4; ++i) {
        // Both fields are written little-endian. at() throws std::out_of_range if the bytes are
        // shorter than 92.
        bytes.at(76 + i) = static_cast<std::uint8_t>(centerFreq >> (8 * i));
        bytes.at(88 + i) = static_cast<std::uint8_t>(bandwidth >> (8 * i));
    }
    return bytes;
}

std::string ReportOfBytes(const Bytes& bytes) {
    // The same fixed name is used on every call and removed afterwards, so calls do not leave
    // files behind in the folder.
    const std::string path = "report-of.wav";
    WriteFileRaw(path, bytes);
    std::string report = ReportOf(path);
    std::filesystem::remove(path);
    return report;
}

std::string ExpectedRunOutput(const std::string& path, const Bytes& before,
                              const std::string& messages, const Bytes& after) {
    std::string output = kBanner + "Selected file: \n" + path + "\n\n" + kRule + "\n" +
                         ReportOfBytes(before) + kCmdListBanner + messages;
    // "Cmd Write" anywhere in the messages appends the banner and the report of the after bytes.
    if (messages.find("Cmd Write") != std::string::npos) {
        output += kNewHeaderBanner + ReportOfBytes(after);
    }
    return output;
}

std::string RunWithCommandFile(const std::string& commandFileText) {
    WriteFileText("ToDoWave.txt", commandFileText);
    ResetProcessState();
    // Capture starts before Run, and Take returns everything printed from that point on.
    CapturedOutput output;
    Run();
    return output.Take();
}

std::string ReportOf(const std::string& path) {
    ResetProcessState();
    // "rb+" opens for reading and writing without creating a file, so a missing path fails here
    // and throws.
    std::FILE* file = std::fopen(path.c_str(), "rb+");
    if (file == nullptr) {
        throw std::runtime_error("cannot open " + path);
    }
    CapturedOutput output;
    PrintHeaderReport(file);
    std::fclose(file);
    return output.Take();
}

void MakeSparseRecording(const std::string& path, const RecordingHeader& header,
                         std::int64_t size) {
    WriteFileRaw(path, Bytes(HeaderBytes(header), HeaderBytes(header) + HeaderSize));
    // truncate extends the file past the header to size, and the added range reads as zeros. A
    // size smaller than HeaderSize would cut into the header.
    if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
        throw std::runtime_error("truncate failed for " + path + ": " + std::strerror(errno));
    }
}

std::string Utf16CommandFile(const std::u16string& text, bool bigEndian) {
    // The byte-order mark is FE FF for big-endian and FF FE for little-endian.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        // Each UTF-16 unit is split into its two bytes, so surrogate pairs pass through as two
        // separate units.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// saved_ copies g_Platform in the initialiser list, before any call is replaced. The static
// counters and flags are reset for each new fake.
FakePlatform::FakePlatform() : saved_(g_Platform) {
    syncs = 0;
    syncFails = false;
    console = false;
    consoleText.clear();
    ownsConsole = false;
    waits = 0;
    g_Platform.OwnsConsoleAlone = [] { return ownsConsole; };
    g_Platform.WaitForEnter = [] { ++waits; };
    g_Platform.SyncFile = [](std::FILE* file) {
        ++syncs;
        // Every sync is counted. With syncFails set, the real sync is skipped and false is
        // returned.
        return !syncFails && SystemCalls().SyncFile(file);
    };
    g_Platform.IsConsole = [](std::FILE*) { return console; };
    g_Platform.WriteConsoleLine = [](std::FILE*, const std::u16string& characters) {
        consoleText += characters + u'\n';
    };
    // Windows-1252 for the bytes the tests use: 0xE4 is a-umlaut, 0x80 the euro sign.
    g_Platform.DecodeAnsi = [](std::string_view bytes) {
        std::u16string text;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            text += b == 0x80 ? u'\u20AC' : static_cast<char16_t>(b);
        }
        return text;
    };
}

FakePlatform::~FakePlatform() {
    // Restores every platform call the constructor replaced.
    g_Platform = saved_;
}

Bytes ToneRecording(const ToneForm& form, std::uint32_t rate, std::uint32_t centre, double offsetHz, int frames,
                    int extra, const std::vector<int>& nanAt) {
    Bytes samples;
    // Writes the low bytes of raw, least significant first, so for a negative value the truncated
    // two's complement forms a correct signed sample.
    auto little = [&](std::uint64_t raw, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            samples.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
        }
    };
    auto store = [&](double value) {
        if (form.AudioFormat == 3 && form.Bits == 32) {
            const float f = static_cast<float>(value);
            std::uint32_t raw;
            std::memcpy(&raw, &f, 4);
            little(raw, 4);
        } else if (form.AudioFormat == 3) {
            std::uint64_t raw;
            std::memcpy(&raw, &value, 8);
            little(raw, 8);
        } else if (form.Bits == 8) {
            // 8-bit samples are unsigned and centred at 128 with 100 steps to full amplitude, so
            // 0.8 becomes 128 + 80 = 208.
            samples.push_back(static_cast<std::uint8_t>(std::lround(128 + 100 * value)));
        } else {
            // For 16 bits, scale = 32768 · 0.95 = 31129.6, so 0.8 becomes llround(24903.68) =
            // 24904, written as 2 bytes.
            const double scale = std::ldexp(1.0, form.Bits - 1) * 0.95;
            little(static_cast<std::uint64_t>(std::llround(scale * value)), form.Bits / 8);
        }
    };
    for (int n = 0; n < frames; ++n) {
        const double phase = 2 * std::numbers::pi * offsetHz * n / rate;
        const bool nan = std::find(nanAt.begin(), nanAt.end(), n) != nanAt.end();
        store(nan ? std::numeric_limits<double>::quiet_NaN() : 0.8 * std::cos(phase));
        if (form.Channels == 2) {
            store(nan ? std::numeric_limits<double>::quiet_NaN() : 0.8 * std::sin(phase));
        }
    }
    // The extra filler bytes come after the last whole frame and are counted in the data size
    // below.
    samples.insert(samples.end(), static_cast<std::size_t>(extra), 0x55);
    RecordingHeader header = sample::MakeHeader(static_cast<std::uint32_t>(samples.size()));
    // The block is the bytes of one frame, for example 2 · 16 / 8 = 4 for i16 I/Q.
    const int block = form.Channels * form.Bits / 8;
    header.Fmt.AudioFormat.Set(static_cast<std::int16_t>(form.AudioFormat));
    header.Fmt.NumChannels.Set(static_cast<std::int16_t>(form.Channels));
    header.Fmt.BitPerSample.Set(static_cast<std::int16_t>(form.Bits));
    header.Fmt.BlockAlign.Set(static_cast<std::int16_t>(block));
    header.Fmt.SampleRate.Set(rate);
    header.Fmt.ByteRate.Set(rate * static_cast<std::uint32_t>(block));
    header.Auxi.CenterFreq.Set(centre);
    // Bandwidth is set to the sample rate.
    header.Auxi.Bandwidth.Set(rate);
    return sample::MakeRecording(header, samples);
}

}  // namespace kalimber::test
