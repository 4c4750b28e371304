// The metadata read back as another program reads it: a reader that knows only
// SigMF finds each test tone, in every sample form, at its true frequency.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "platform/whole_file.h"
#include "session/recording.h"
#include "sigmf/collection_text.h"
#include "sigmf/meta_text.h"
#include "sigmf/put_files.h"
#include "tests/test_support.h"
#include "tools/sample_recording.h"

namespace kalimber::sigmf {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Tone recordings are sampled at this rate; with kFrames of 960 the DFT bins are 48000 / 960 = 50
// Hz apart, so a 6000 Hz offset lands exactly on bin 120.
constexpr std::uint32_t kRate = 48000;
// Given to ToneRecording as the centre; StrongestFrequency adds core:frequency back to the bin
// offset, so the tone comes out as an absolute frequency.
constexpr std::uint32_t kCentre = 7100000;
constexpr int kFrames = 960;  // a DFT bin of 50 Hz

// What a reader of SigMF alone makes of a .sigmf-meta and its dataset: the
// frequency of the strongest DFT bin, in hertz. It knows nothing of WAV.
double StrongestFrequency(const fs::path& meta) {
    // Opened in binary so the JSON bytes reach the parser as they are; a malformed file makes
    // parse throw, which fails the test rather than returning a frequency.
    std::ifstream in(meta, std::ios::binary);
    const nlohmann::json doc = nlohmann::json::parse(in);
    const auto& global = doc.at("global");
    // Only the first capture is read: its header_bytes and frequency are taken to hold for the
    // whole dataset.
    const auto& capture = doc.at("captures").at(0);
    // A datatype reads as a class letter, 'c' for complex or 'r' for real, then the scalar, then
    // an optional "_le" suffix, e.g. "cf32_le" or "cu8".
    const std::string type = global.at("core:datatype");
    const double rate = global.at("core:sample_rate");
    // The dataset is looked up beside the .sigmf-meta by the plain name in core:dataset, so the
    // two files must share a folder.
    std::ifstream data(meta.parent_path() / global.at("core:dataset").get<std::string>(), std::ios::binary);
    // The whole WAV file is read, header and any bytes past the last frame included; the next
    // lines cut it down to samples.
    Bytes bytes((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    // core:header_bytes belongs to the capture and core:trailing_bytes to the global object;
    // either one, when absent, counts as 0.
    const std::size_t skip = capture.value("core:header_bytes", std::size_t{0});
    const std::size_t trailing = global.value("core:trailing_bytes", std::size_t{0});
    // After this, bytes holds only the samples the metadata describes, e.g. 316 header bytes and 3
    // trailing bytes dropped.
    bytes = Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end() - static_cast<std::ptrdiff_t>(trailing));
    const bool complex = type[0] == 'c';
    // Takes the text between the class letter and the '_': "cf32_le" has '_' at 4, so substr(1, 3)
    // gives "f32"; "cu8" has none, so the rest, "u8", is taken.
    const std::string scalar = type.substr(1, type.find('_') == std::string::npos ? std::string::npos : type.find('_') - 1);
    // Digits after the type letter, in bits, become bytes: "f32" gives 4, "u8" gives 1.
    const std::size_t width = std::stoul(scalar.substr(1)) / 8;
    // Decodes the scalar that starts at byte offset at into a double, keeping the signal's own
    // scale; no normalising is needed because only the bin with the most power matters.
    auto value = [&](std::size_t at) -> double {
        std::uint64_t raw = 0;
        for (std::size_t i = 0; i < width; ++i) {
            // Lowest byte first, which fits the "_le" forms and the one-byte cu8 alike.
            raw |= static_cast<std::uint64_t>(bytes[at + i]) << (8 * i);  // _le, or one byte
        }
        if (scalar == "f32") {
            float f;
            const std::uint32_t r = static_cast<std::uint32_t>(raw);
            // memcpy moves the bit pattern into the float without breaking aliasing rules.
            std::memcpy(&f, &r, 4);
            return f;
        }
        if (scalar == "f64") {
            double d;
            std::memcpy(&d, &raw, 8);
            return d;
        }
        if (scalar[0] == 'u') {
            // Unsigned samples are centred by subtracting half their range: for cu8, 128 becomes 0
            // and 255 becomes 127.
            return static_cast<double>(raw) - std::ldexp(1.0, static_cast<int>(8 * width - 1));
        }
        const std::uint64_t sign = std::uint64_t{1} << (8 * width - 1);
        // Sign-extends a width-byte two's-complement value: at 16 bits, raw 0xFFFF xor 0x8000 is
        // 0x7FFF, and 0x7FFF - 0x8000 wraps to -1 as int64; raw 0x0001 gives 0x8001 - 0x8000 = 1.
        return static_cast<double>(static_cast<std::int64_t>((raw ^ sign) - sign));
    };
    const std::size_t step = width * (complex ? 2 : 1);
    // Integer division drops any partial frame at the end.
    const std::size_t count = bytes.size() / step;
    double best = -1;
    double bestHz = 0;
    // k runs from -count/2 to count/2 - 1, so bins below the centre are searched too: with 960
    // frames that is -480..479, or -24000..23950 Hz.
    for (int k = -static_cast<int>(count) / 2; k < static_cast<int>(count) / 2; ++k) {
        double re = 0;
        double im = 0;
        for (std::size_t n = 0; n < count; ++n) {
            const double i = value(n * step);
            const double q = complex ? value(n * step + width) : 0.0;
            // A plain O(N²) DFT: 960 bins times 960 samples is 921600 terms per form.
            const double angle = -2 * std::numbers::pi * k * static_cast<double>(n) / static_cast<double>(count);
            // Real and imaginary parts of (i + jq)·e^(j·angle); for real data q is 0 and only i
            // counts.
            re += i * std::cos(angle) - q * std::sin(angle);
            im += i * std::sin(angle) + q * std::cos(angle);
        }
        // Strict > keeps the first of two bins with equal power; a real tone's mirrored bins
        // differ only by rounding, so either one may win.
        if (re * re + im * im > best) {
            best = re * re + im * im;
            // Bin index to hertz: k = 120 gives 120 × 48000 / 960 = 6000.
            bestHz = k * rate / static_cast<double>(count);
        }
    }
    return capture.at("core:frequency").get<double>() + bestHz;
}

// Each test gets its own folder in the temp directory, named from gtest's random seed and the
// test's name, so tests and runs with different seeds do not share files.
class Scratch : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kalimber-sigmf-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same seed and test left, so every test starts
        // with an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

// Builds a FoundPath from the full path and its bare file name, with an empty third part, and
// loads the recording through LoadRecording.
Recording Load(const fs::path& path) {
    return LoadRecording(FoundPath{path, path.filename().string(), ""});
}

// Each form goes the whole way: a tone WAV is written, MetaText describes it, PutOwnFile stores
// the .sigmf-meta, and StrongestFrequency reads it back knowing only SigMF.
TEST_F(Scratch, EveryFormItsToneFoundThroughTheMetadataAlone) {
    // Each entry gives the datatype name, an audio format (1 for the integer forms, 3 for the
    // floating-point ones), a channel count (2 for I/Q, 1 for real) and the bits per sample.
    const test::ToneForm forms[] = {{"ci16_le", 1, 2, 16}, {"ci32_le", 1, 2, 32}, {"cf32_le", 3, 2, 32},
                                    {"cf64_le", 3, 2, 64}, {"cu8", 1, 2, 8},      {"ri16_le", 1, 1, 16},
                                    {"rf32_le", 3, 1, 32}};
    for (const test::ToneForm& form : forms) {
        SCOPED_TRACE(form.Name);
        // Above the centre for I/Q; a real signal's spectrum is mirrored, so
        // its strongest bin may be either side.
        const double offset = 6000;
        const fs::path wav = folder_ / (std::string(form.Name) + ".wav");
        ASSERT_TRUE(sample::WriteFileBytes(
            wav.string(), test::ToneRecording(form, kRate, kCentre, offset, kFrames, form.Channels * form.Bits / 8 - 1)));
        // The third argument is the collection name; it is left empty here, so no collection is
        // involved.
        const MetaFile meta = MetaText(Load(wav), wav.filename().string(), "");
        ASSERT_EQ(meta.Why, "");
        EXPECT_EQ(nlohmann::json::parse(meta.Text)["global"]["core:datatype"], form.Name);
        const fs::path path = folder_ / (std::string(form.Name) + ".sigmf-meta");
        // false means a real write rather than a dry run; the folder is new, so Written is the
        // only result expected.
        ASSERT_EQ(PutOwnFile(path, meta.Text, false).Result, PutResult::Written);
        const double found = StrongestFrequency(path);
        if (form.Channels == 2) {
            // I/Q keeps the sign of the offset, so the tone must be found above the centre within
            // 1 Hz, well inside the 50 Hz bin spacing.
            EXPECT_NEAR(found, kCentre + offset, 1.0);
        } else {
            // For real data only the distance from the centre is checked, since the mirrored bin
            // may win.
            EXPECT_NEAR(std::abs(found - kCentre), offset, 1.0);
        }
    }
}

// For each fmt form SigMF cannot express, MetaText must give the exact reason and no text at all.
TEST_F(Scratch, FormsWithoutASigmfTypeGetNoFile) {
    struct Row {
        int audioFormat, channels, bits, blockAlign;
        std::uint32_t rate;
        const char* why;
    };
    const Row rows[] = {
        {1, 2, 24, 6, kRate, "SigMF has no type for 24-bit integer samples"},
        {3, 2, 16, 4, kRate, "SigMF has no type for 16-bit floating-point samples"},
        {1, 4, 16, 8, kRate, "SigMF has no type for 4 channels (SigMF's types have one, real, or two, I/Q)"},
        {1, 2, 16, 3, kRate, "SigMF has no type for a block align of 3 for 2 × 16-bit samples"},
        {2, 2, 16, 4, kRate, "SigMF has no type for audio format 2 (neither integer, 1, nor floating-point, 3)"},
        {1, 2, 16, 4, 0, "SigMF has no type for a sample rate of 0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // All five fmt fields are then overwritten from the row, so each row describes a complete
        // fmt on top of an otherwise ordinary header.
        RecordingHeader header = sample::MakeHeader(4096);
        header.Fmt.AudioFormat.Set(static_cast<std::int16_t>(row.audioFormat));
        header.Fmt.NumChannels.Set(static_cast<std::int16_t>(row.channels));
        header.Fmt.BitPerSample.Set(static_cast<std::int16_t>(row.bits));
        header.Fmt.BlockAlign.Set(static_cast<std::int16_t>(row.blockAlign));
        header.Fmt.SampleRate.Set(row.rate);
        const fs::path wav = folder_ / "x.wav";
        ASSERT_TRUE(sample::WriteFileBytes(wav.string(), sample::MakeRecording(header, Bytes(4096, 1))));
        const MetaFile meta = MetaText(Load(wav), "x.wav", "");
        // The reason is compared whole, so its wording is part of what the user sees and must stay
        // as it is.
        EXPECT_EQ(meta.Why, row.why);
        EXPECT_EQ(meta.Text, "");
    }
}

TEST_F(Scratch, ValuesOfTheHeaderInTheirSigmfForms) {
    // 4003 bytes of data leave 3 bytes past the last whole frame, and the metadata must report
    // them as core:trailing_bytes.
    RecordingHeader header = sample::MakeHeader(4 * 1000 + 3);
    sample::SetTime(header.Auxi.StartTime, sample::SampleStart());
    header.Orva.LocalToUTC.Set(0);
    // Spaces and a non-ASCII letter in the name check that core:dataset carries the file name
    // exactly as it is.
    const fs::path wav = folder_ / "b c ü.wav";
    ASSERT_TRUE(sample::WriteFileBytes(wav.string(), sample::MakeRecording(header, Bytes(4003, 0))));
    // "a01" as the third argument becomes core:collection in the global object.
    const nlohmann::json doc = nlohmann::json::parse(MetaText(Load(wav), "b c ü.wav", "a01").Text);
    const auto& global = doc["global"];
    const auto& capture = doc["captures"][0];
    EXPECT_EQ(global["core:dataset"], "b c ü.wav");
    EXPECT_EQ(global["core:sample_rate"], 192000);
    EXPECT_EQ(global["core:trailing_bytes"], 3);
    EXPECT_EQ(global["core:collection"], "a01");
    EXPECT_EQ(global["core:extensions"][0]["optional"], true);
    EXPECT_FALSE(global.contains("kalimber:time_base"));  // LocalToUTC 0: nothing to say
    // With LocalToUTC 0 the stored time is already UTC, written with a Z and milliseconds.
    EXPECT_EQ(capture["core:datetime"], "2021-04-17T14:03:09.045Z");
    // 316 is the number of bytes before the data in this recording.
    EXPECT_EQ(capture["core:header_bytes"], 316);
    EXPECT_EQ(capture["core:frequency"], header.Auxi.CenterFreq.Get());
    EXPECT_EQ(doc["annotations"], nlohmann::json::array());

    // A stamp that is no date keeps its numbers; a LocalToUTC says how times are read.
    header.Auxi.StartTime.Month.Set(13);
    // A nonzero LocalToUTC makes kalimber:time_base appear, telling how times are to be read.
    header.Orva.LocalToUTC.Set(120);
    ASSERT_TRUE(sample::WriteFileBytes(wav.string(), sample::MakeRecording(header, Bytes(4003, 0))));
    const nlohmann::json odd = nlohmann::json::parse(MetaText(Load(wav), "b c ü.wav", "").Text);
    EXPECT_FALSE(odd["captures"][0].contains("core:datetime"));
    EXPECT_EQ(odd["captures"][0]["kalimber:start_time"][1], 13);
    EXPECT_TRUE(odd["global"].contains("kalimber:time_base"));
    // An empty collection argument leaves core:collection out entirely.
    EXPECT_FALSE(odd["global"].contains("core:collection"));

    // A serial number that is not UTF-8 keeps the JSON valid: each stray byte a U+FFFD.
    sample::SetText(header.Orva.SN, sizeof header.Orva.SN, "SN\xFF" "42");
    ASSERT_TRUE(sample::WriteFileBytes(wav.string(), sample::MakeRecording(header, Bytes(4003, 0))));
    // substr(20) skips the first 20 characters of core:hw and compares only the tail that holds
    // the serial number.
    EXPECT_EQ(nlohmann::json::parse(MetaText(Load(wav), "b c ü.wav", "").Text)["global"]["core:hw"]
                  .get<std::string>()
                  .substr(20),
              ", serial number SN\xEF\xBF\xBD" "42");

    // Not UTF-8: no dataset name SigMF can carry.
    EXPECT_EQ(MetaText(Load(wav), "a\xFF.wav", "").Why, "its name is not UTF-8, and SigMF names the dataset by its name");
}

// UTC = stored time + LocalToUTC minutes, where that is a whole number of
// quarter hours within 14 hours; the stored times kept beside.
TEST_F(Scratch, TimesAreUtcByLocalToUtcWhereItIsReadable) {
    // One row per LocalToUTC figure, with the times the metadata must then hold.
    struct Row {
        std::int32_t localToUtc;
        const char* datetime;  // core:datetime
        const char* stored;    // kalimber:stored_start_time, or nullptr for none
        const char* stop;      // kalimber:stop_time
        const char* said;      // in kalimber:time_base, or nullptr for none
    };
    // Stored start 14:03:09.045 plus the figure: -60 gives 13:03, +330 (5 h 30) gives 19:33, -840
    // gives 00:03, and +840 crosses into 04:03 the next day; 7, 855 and the least int32 are not
    // applied, so the time stays as stored.
    const Row rows[] = {
        {0, "2021-04-17T14:03:09.045Z", nullptr, "2021-04-17T14:03:09.205Z", nullptr},
        {-60, "2021-04-17T13:03:09.045Z", "2021-04-17T14:03:09.045", "2021-04-17T13:03:09.205Z", "plus kalimber:local_to_utc"},
        {330, "2021-04-17T19:33:09.045Z", "2021-04-17T14:03:09.045", "2021-04-17T19:33:09.205Z", "plus"},
        {-840, "2021-04-17T00:03:09.045Z", "2021-04-17T14:03:09.045", "2021-04-17T00:03:09.205Z", "plus"},
        {840, "2021-04-18T04:03:09.045Z", "2021-04-17T14:03:09.045", "2021-04-18T04:03:09.205Z", "plus"},
        {7, "2021-04-17T14:03:09.045Z", nullptr, "2021-04-17T14:03:09.205Z",
         "as stored, read as UTC: its LocalToUTC of 7 minutes is no whole number of quarter hours within 14 hours"},
        {855, "2021-04-17T14:03:09.045Z", nullptr, "2021-04-17T14:03:09.205Z", "LocalToUTC of 855 minutes"},
        {-2147483647 - 1, "2021-04-17T14:03:09.045Z", nullptr, "2021-04-17T14:03:09.205Z", "is not applied"},
    };
    // One path serves every row; each row overwrites the file before reading it.
    const fs::path wav = folder_ / "a.wav";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.localToUtc);
        RecordingHeader header = sample::MakeSessionPart(sample::SampleStart(), "");
        header.Orva.LocalToUTC.Set(row.localToUtc);
        ASSERT_TRUE(sample::WriteFileBytes(wav.string(), sample::MakeRecording(header, Bytes(4000, 0))));
        const nlohmann::json doc = nlohmann::json::parse(MetaText(Load(wav), "a.wav", "").Text);
        EXPECT_EQ(doc["captures"][0]["core:datetime"], row.datetime);
        EXPECT_EQ(doc["global"]["kalimber:stop_time"], row.stop);
        // The raw figure is written in every case, even when it is not applied, the least int32
        // included.
        EXPECT_EQ(doc["global"]["kalimber:local_to_utc"], row.localToUtc);
        if (row.stored != nullptr) {
            EXPECT_EQ(doc["captures"][0]["kalimber:stored_start_time"], row.stored);
            // The stored stop is rebuilt from the stored start: substr(0, 20) of
            // "2021-04-17T14:03:09.045" is "2021-04-17T14:03:09.", and adding "205" gives the stop
            // 160 ms later.
            EXPECT_EQ(doc["global"]["kalimber:stored_stop_time"], std::string(row.stored).substr(0, 20) + "205");
        } else {
            EXPECT_FALSE(doc["captures"][0].contains("kalimber:stored_start_time"));
        }
        if (row.said != nullptr) {
            // Only a part of kalimber:time_base is matched, so the rest of its wording may change
            // freely.
            EXPECT_NE(doc["global"]["kalimber:time_base"].get<std::string>().find(row.said), std::string::npos)
                << doc["global"]["kalimber:time_base"];
        } else {
            EXPECT_FALSE(doc["global"].contains("kalimber:time_base"));
        }
    }
}

TEST_F(Scratch, ACollectionHoldsEachMetadataBySha512) {
    // FIPS 180-2's own example.
    EXPECT_EQ(Sha512Hex("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // CollectionText takes (name, metadata text) pairs and hashes each text with SHA-512.
    const nlohmann::json doc = nlohmann::json::parse(CollectionText({{"a01", "x"}, {"a02", "abc"}}));
    const auto& streams = doc["collection"]["core:streams"];
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]["name"], "a01");
    EXPECT_EQ(streams[0]["hash"], Sha512Hex("x"));
    // The hash of the second stream's text, "abc", must begin like the known digest checked above.
    EXPECT_EQ(streams[1]["hash"].get<std::string>().substr(0, 8), "ddaf35a1");
    // WrittenByUs must recognise a collection that CollectionText made.
    EXPECT_TRUE(WrittenByUs(CollectionText({{"a01", "x"}})));
}

// What a run keeps of a file it wrote before: everything of others, in every
// object; of its own, only what it writes now.
TEST(Sigmf, ARunKeepsWhatOthersAddedAndOnlyThat) {
    // What the current run would write; each row merges it with what is already on disk.
    const std::string ours = R"({"global":{"core:recorder":"kalimber 1.0","kalimber:check":"ok",)"
                             R"("core:extensions":[{"name":"kalimber"}]},"captures":[{"core:sample_start":0}],)"
                             R"("annotations":[]})";
    struct Row {
        const char* name;
        std::string there;
        std::string kept;  // compact JSON of the result
    };
    const Row rows[] = {
        {"nothing of others", ours, ours},
        {"a user's global key and annotation",
         R"({"global":{"core:recorder":"kalimber 1.0","core:author":"me"},"annotations":[{"core:label":"x"}]})",
         R"({"global":{"core:recorder":"kalimber 1.0","kalimber:check":"ok","core:extensions":[{"name":"kalimber"}],)"
         R"("core:author":"me"},"captures":[{"core:sample_start":0}],"annotations":[{"core:label":"x"}]})"},
        {"own keys it no longer writes go, own values are its own",
         R"({"global":{"core:recorder":"kalimber 0.9","kalimber:old":1,"core:collection":"a","kalimber:check":"bad"}})",
         ours},
        {"another extension kept beside its own",
         R"({"global":{"core:extensions":[{"name":"kalimber","version":"0"},{"name":"antenna"}]}})",
         R"({"global":{"core:recorder":"kalimber 1.0","kalimber:check":"ok",)"
         R"("core:extensions":[{"name":"kalimber"},{"name":"antenna"}]},"captures":[{"core:sample_start":0}],)"
         R"("annotations":[]})"},
        {"keys of its capture and captures after it",
         R"({"captures":[{"core:sample_start":5,"core:global_index":7},{"core:sample_start":99}]})",
         R"({"global":{"core:recorder":"kalimber 1.0","kalimber:check":"ok","core:extensions":[{"name":"kalimber"}]},)"
         R"("captures":[{"core:sample_start":0,"core:global_index":7},{"core:sample_start":99}],"annotations":[]})"},
        {"its own annotations go, others' stay",
         R"({"annotations":[{"core:generator":"kalimber 1.0"},{"core:generator":"inspectrum"}],"extra":[1]})",
         R"({"global":{"core:recorder":"kalimber 1.0","kalimber:check":"ok","core:extensions":[{"name":"kalimber"}]},)"
         R"("captures":[{"core:sample_start":0}],"annotations":[{"core:generator":"inspectrum"}],"extra":[1]})"},
        {"not JSON", "{", ours},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // KeepTheirs merges ours into the file already there: the rows show that keys with the
        // kalimber prefix and known core keys take our values or are dropped, while other keys,
        // other extensions, later captures and other generators' annotations stay.
        const std::string kept = KeepTheirs(ours, row.there);
        // Both sides are reparsed as ordered_json and dumped compactly, so key order counts but
        // spacing does not.
        EXPECT_EQ(nlohmann::ordered_json::parse(kept).dump(), nlohmann::ordered_json::parse(row.kept).dump());
        // The merge must be idempotent, or every run would rewrite the file.
        EXPECT_EQ(KeepTheirs(ours, kept), kept);  // a second run changes nothing
    }
}

// PutOwnFile's result for each state of the target: missing, ours, the same bytes, or foreign,
// with and without a dry run.
TEST_F(Scratch, OwnFilesReplacedForeignOnesNever) {
    const fs::path path = folder_ / "a.sigmf-meta";
    const std::string ours = R"({"global":{"core:recorder":"kalimber 1.0"}})";
    struct Row {
        const char* name;
        const char* there;  // nullptr: nothing there
        bool dryRun;
        PutResult result;
        std::string after;
    };
    // The exact bytes written, trailing newline included; the "same bytes" row uses this text to
    // get Unchanged.
    const std::string text = "{\"global\":{\"core:recorder\":\"kalimber 1.0\",\"new\":1}}\n";
    const Row rows[] = {
        {"nothing there", nullptr, false, PutResult::Written, text},
        {"nothing there, dry run", nullptr, true, PutResult::WouldWrite, ""},
        {"ours", ours.c_str(), false, PutResult::Replaced, text},
        {"ours, dry run", ours.c_str(), true, PutResult::WouldReplace, ours},
        {"the same bytes", text.c_str(), false, PutResult::Unchanged, text},
        {"another program's", R"({"global":{"core:recorder":"gnuradio"}})", false, PutResult::Foreign,
         R"({"global":{"core:recorder":"gnuradio"}})"},
        {"not JSON", "kalimber", false, PutResult::Foreign, "kalimber"},
        {"a collection of another program", R"({"collection":{"core:extensions":[]}})", false, PutResult::Foreign,
         R"({"collection":{"core:extensions":[]}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the path so a row never sees what the previous row left there.
        fs::remove_all(path);
        if (row.there != nullptr) {
            std::ofstream(path, std::ios::binary) << row.there;
        }
        EXPECT_EQ(PutOwnFile(path, text, row.dryRun).Result, row.result);
        std::string now;
        std::string error;
        // An empty after means no file should exist, so the read is skipped and now stays empty
        // for the comparison.
        if (!row.after.empty()) {
            ASSERT_TRUE(ReadSmallFile(path, 1 << 20, now, error)) << error;
        }
        EXPECT_EQ(now, row.after);
        // Counting every entry in the folder catches a temporary file left behind by a write or a
        // dry run.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()),
                  row.after.empty() ? 0 : 1);  // no temporary file left
    }
    fs::remove_all(path);
    // A directory at the target path must be refused as foreign, never removed.
    fs::create_directory(path);
    const PutOutcome folder = PutOwnFile(path, text, false);
    EXPECT_EQ(folder.Result, PutResult::Foreign);
    EXPECT_EQ(OutcomeText(folder), "not replaced: not a regular file");

    // A file that appears between the look and the write is never replaced.
    fs::remove_all(path);
    std::ofstream(path, std::ios::binary) << "theirs";
    errno = 0;
    // With false, PutWholeFile refuses to replace a file that is already there and sets errno to
    // EEXIST.
    EXPECT_FALSE(PutWholeFile(path, text, false));
    EXPECT_EQ(errno, EEXIST);
    std::string kept;
    std::string why;
    ASSERT_TRUE(ReadSmallFile(path, 1 << 20, kept, why));
    EXPECT_EQ(kept, "theirs");
    // Exactly one entry remains, so the refused write left no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

    // A folder that cannot be written: told as the system's reason, nothing left.
    const PutOutcome gone = PutOwnFile(folder_ / "gone" / "a.sigmf-meta", text, false);
    EXPECT_EQ(gone.Result, PutResult::Failed);
    EXPECT_EQ(OutcomeText(gone), std::string("not written: ") + std::strerror(ENOENT));
#if !defined(_WIN32)
    if (geteuid() != 0) {  // root writes any folder
        const fs::path locked = folder_ / "locked";
        fs::create_directory(locked);
        // Read and execute only: the folder can be entered and listed but not written.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        const PutOutcome denied = PutOwnFile(locked / "a.sigmf-meta", text, false);
        // Write access is restored at once, so TearDown can remove the folder whatever the
        // expectations find.
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_EQ(OutcomeText(denied), std::string("not written: ") + std::strerror(EACCES));
        // A refused write must not leave a temporary file inside the locked folder.
        EXPECT_TRUE(fs::is_empty(locked));
    }
#endif
}

}  // namespace
}  // namespace kalimber::sigmf
