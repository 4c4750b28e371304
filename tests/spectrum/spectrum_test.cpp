// The spectrum from the samples: each form's tone in its row, the columns'
// mean and peak, frames that cover every sample once, and threads that never
// change a result.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

#include "session/recording.h"
#include "spectrum/waterfall_power.h"
#include "tests/test_support.h"
#include "tools/sample_recording.h"

namespace kalimber::spectrum {
namespace {

namespace fs = std::filesystem;

// The sample rate and FFT size give bins of 48000 / 256 = 187.5 Hz, so kOffset sits exactly 7500 /
// 187.5 = 40 bins from the centre.
constexpr std::uint32_t kRate = 48000;
constexpr int kFft = 256;          // bins of 187.5 Hz
constexpr double kOffset = 7500;   // 40 bins above the centre

class Spectrum : public ::testing::Test {
protected:
    void SetUp() override { scratch_ = std::make_unique<test::ScratchDir>(); }
    void TearDown() override { scratch_.reset(); }

    // A strip of one file written from bytes, starting at ms 0.
    static Strip StripOf(const std::string& name, const test::Bytes& bytes, std::int64_t startMs = 0) {
        sample::WriteFileBytes(name, bytes);
        RecordingHeader header{};
        // Copies the first HeaderSize bytes into a RecordingHeader so FormOf can read the format
        // chunk from it; the bytes must therefore be at least HeaderSize long.
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(HeaderSize), HeaderBytes(header));
        Strip strip;
        strip.Form = FormOf(header.Fmt);
        // Counts only whole frames after the header: integer division drops any trailing partial
        // frame, such as ToneRecording's extra bytes.
        const std::int64_t frames = (static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(HeaderSize)) /
                                    strip.Form.FrameBytes;
        strip.Files.push_back({name, name, startMs, frames});
        return strip;
    }

    // Each call gets a fresh read counter, dropped afterwards, and a callback that always returns
    // false.
    static std::vector<StripPower> Run(const std::vector<Strip>& strips, WaterfallSettings settings) {
        std::atomic<std::uint64_t> read{0};
        return ComputeWaterfall(strips, settings, read, [] { return false; });
    }

    // The brightest row of each drawn column.
    static std::vector<int> BrightestRows(const StripPower& power) {
        std::vector<int> rows;
        for (int c = 0; c < power.Columns; ++c) {
            // Undrawn columns are skipped, so the result can be shorter than Columns; callers that
            // expect every column drawn also check its size.
            if (power.Drawn[static_cast<std::size_t>(c)] == 0) {
                continue;
            }
            // Power is stored column by column: column c is the Rows consecutive floats starting
            // at c·Rows.
            const auto column = power.Power.begin() + static_cast<std::ptrdiff_t>(c) * power.Rows;
            // std::max_element returns the first maximum, so a tie goes to the lower row index.
            rows.push_back(static_cast<int>(std::max_element(column, column + power.Rows) - column));
        }
        return rows;
    }

    std::unique_ptr<test::ScratchDir> scratch_;
};

// Height is left at its default. Threads defaults to 2 unless a test passes another count.
WaterfallSettings Settings(int columns, std::int64_t stopMs, unsigned threads = 2) {
    WaterfallSettings settings;
    settings.Columns = columns;
    settings.FftSize = kFft;
    settings.StartMs = 0;
    settings.StopMs = stopMs;
    settings.Threads = threads;
    return settings;
}

TEST_F(Spectrum, EveryFormItsToneInItsRow) {
    // Row r spans rate/2 - (r+1)·rate/N to rate/2 - r·rate/N about the
    // centre: +7500 Hz is the lower edge of row 87, -7500 Hz of row 167; a
    // real signal's rows span its positive half, so +7500 Hz is row 87 of 128.
    const test::ToneForm forms[] = {{"u8 I/Q", 1, 2, 8},   {"i16 I/Q", 1, 2, 16}, {"i24 I/Q", 1, 2, 24},
                                    {"i32 I/Q", 1, 2, 32}, {"f32 I/Q", 3, 2, 32}, {"u8 real", 1, 1, 8},
                                    {"i16 real", 1, 1, 16}, {"i24 real", 1, 1, 24}, {"f32 real", 3, 1, 32}};
    for (const test::ToneForm& form : forms) {
        SCOPED_TRACE(form.Name);
        for (const double offset : {kOffset, -kOffset}) {
            if (form.Channels == 1 && offset < 0) {
                continue;  // a real signal has no negative half to draw
            }
            const Strip strip = StripOf("t.wav", test::ToneRecording(form, kRate, 7000000, offset, 8 * kFft));
            ASSERT_EQ(strip.Form.Why, "");
            // StopMs covers the whole tone: 8·256·1000 / 48000 = 42.67, truncated to 42 ms, split
            // into 8 columns.
            const std::vector<StripPower> powers = Run({strip}, Settings(8, 8 * kFft * 1000 / kRate));
            ASSERT_EQ(powers.size(), 1u);
            // Two channels give all 256 bins. One channel gives half of them, 128, because only
            // the positive half is drawn.
            EXPECT_EQ(powers[0].Bins, form.Channels == 2 ? kFft : kFft / 2);
            const int expected = offset > 0 ? 87 : 167;
            for (const int row : BrightestRows(powers[0])) {
                // The tone sits on the lower edge of row 87 (24000 − 88·187.5 = 7500 Hz), so a
                // neighbouring row is also accepted as the peak.
                EXPECT_LE(std::abs(row - expected), 1) << row;
            }
            // Requires all 8 columns drawn; otherwise the loop above could pass while checking no
            // columns at all.
            EXPECT_EQ(BrightestRows(powers[0]).size(), 8u);
        }
    }
}

TEST_F(Spectrum, FormsThatCannotBeDrawn) {
    struct Row {
        int audioFormat, channels, bits, blockAlign;
        std::uint32_t rate;
        const char* why;
    };
    const Row rows[] = {
        {2, 2, 16, 4, kRate, "audio format 2 (neither integer, 1, nor floating-point, 3)"},
        {1, 2, 16, 0, kRate, "a block align of 0 for 2 × 16-bit samples"},
        {1, 0, 16, 0, kRate, "0 channels (one, real, or two, I/Q, are drawn)"},
        {1, 2, 16, 4, 0, "a sample rate of 0"},
        {3, 2, 64, 16, kRate, "64-bit floating-point samples"},
        {1, 2, 12, 3, kRate, "12-bit integer samples"},
    };
    for (const Row& row : rows) {
        // Value-initialised, so every field a row does not set, such as ByteRate, stays zero. Each
        // expected Why text must match exactly.
        FmtChunk format{};
        format.AudioFormat.Set(static_cast<std::int16_t>(row.audioFormat));
        format.NumChannels.Set(static_cast<std::int16_t>(row.channels));
        format.BitPerSample.Set(static_cast<std::int16_t>(row.bits));
        format.BlockAlign.Set(static_cast<std::int16_t>(row.blockAlign));
        format.SampleRate.Set(row.rate);
        EXPECT_EQ(FormOf(format).Why, row.why);
    }
}

TEST_F(Spectrum, NonFiniteSamplesAreLeftOutAndCounted) {
    const test::ToneForm form{"f32 I/Q", 3, 2, 32};
    // NaN is written at frames 3, 300 and 301, which are three whole frames.
    const Strip strip = StripOf("n.wav", test::ToneRecording(form, kRate, 7000000, kOffset, 4 * kFft, 0, {3, 300, 301}));
    // Four columns over 4·256 frames: StopMs = 1024000 / 48000, truncated to 21.
    const std::vector<StripPower> powers = Run({strip}, Settings(4, 4 * kFft * 1000 / kRate));
    EXPECT_EQ(powers[0].NonFinite, 6u);  // I and Q of three frames
    // Every power value must be finite, so the left-out samples must not reach the FFT sums as
    // NaN.
    for (const float p : powers[0].Power) {
        EXPECT_TRUE(std::isfinite(p));
    }
    for (const int row : BrightestRows(powers[0])) {
        EXPECT_LE(std::abs(row - 87), 1);
    }
}

// Floats past 2^40 are no receiver's samples, and their squares would
// overflow the spectrum's floats: left out like NaN, the rest kept.
TEST(SampleForm, HugeFloatsAreLeftOutLikeOnesThatAreNotFinite) {
    struct Row {
        float value;
        bool kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // 2^40 is about 1.0995e12, so 1e12 lies below the limit and 1.1e12 above it. 1e-40f is
    // subnormal and is still kept.
    const Row rows[] = {{0.5f, true},        {-1.0f, true},   {1e12f, true},  {-1e12f, true},   {1.1e12f, false},
                        {3.4e38f, false},     {-3.4e38f, false}, {nan, false}, {inf, false},     {-inf, false},
                        {1e-40f, true}};
    // Each float's bit pattern is appended least significant byte first, the order the F32 form is
    // read in.
    std::vector<std::uint8_t> bytes;
    for (const Row& row : rows) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &row.value, 4);
        for (int b = 0; b < 4; ++b) {
            bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
        }
    }
    SampleForm form;
    form.Kind = Encoding::F32;
    form.Channels = 1;
    form.FrameBytes = 4;
    form.Rate = 48000;
    std::vector<float> out(std::size(rows));
    // DecodeFrames returns 6, the count left out: 1.1e12, ±3.4e38, NaN and ±infinity. The other
    // five values are kept.
    EXPECT_EQ(DecodeFrames(bytes.data(), out.size(), form, out.data()), 6u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Left-out samples decode as 0.0f; kept values must come back bit for bit.
        EXPECT_EQ(out[i], rows[i].kept ? rows[i].value : 0.0f) << i;
    }
}

TEST_F(Spectrum, FramesCoverEverySampleOnceAndGapsStayEmpty) {
    const test::ToneForm form{"i16 I/Q", 1, 2, 16};
    // 2.5 frames: three frames, the last zero-padded. Columns of one frame each.
    const int frames = 2 * kFft + kFft / 2;
    // ToneRecording here runs at a rate of kFft, so each 256-frame FFT spans exactly 1000 ms.
    const std::int64_t frameMs = 1000;  // a rate of kFft frames a second
    const Strip one = StripOf("a.wav", test::ToneRecording(form, kFft, 7000000, 0, frames));
    // Six columns over 6000 ms give one column per second, one FFT frame each. The 640 frames fill
    // only the first three columns, and Columns reports 3.
    WaterfallSettings settings = Settings(6, 6 * frameMs);
    std::vector<StripPower> powers = Run({one}, settings);
    EXPECT_EQ(powers[0].FirstColumn, 0);
    EXPECT_EQ(powers[0].Columns, 3);
    EXPECT_EQ(std::count(powers[0].Drawn.begin(), powers[0].Drawn.end(), 1), 3);

    // Two files of one strip 2 s apart: the columns between hold nothing.
    Strip two = one;
    // b.wav starts at 4000 ms and lasts 2 s, so it fills columns 4 and 5. a.wav's 2.5 s fill
    // columns 0 to 2, which leaves column 3 empty.
    Strip later = StripOf("b.wav", test::ToneRecording(form, kFft, 7000000, 0, 2 * kFft), 4 * frameMs);
    // Only b.wav's file entry is moved over; the strip keeps a.wav's form, which matches because
    // both are i16 I/Q at the same rate.
    two.Files.push_back(later.Files.front());
    powers = Run({two}, settings);
    EXPECT_EQ(powers[0].Columns, 6);
    EXPECT_EQ(powers[0].Drawn, (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 1}));
}

TEST_F(Spectrum, MeanAndPeakOfABurst) {
    // Silence with one frame of tone: the peak keeps its power, the mean shares it out.
    const test::ToneForm form{"f32 I/Q", 3, 2, 32};
    test::Bytes bytes = test::ToneRecording(form, kRate, 7000000, kOffset, 8 * kFft);
    for (std::size_t i = HeaderSize; i < bytes.size(); ++i) {
        // An f32 I/Q frame is two 4-byte floats, so 8 bytes. Only frames 1280 to 1535, the sixth
        // 256-frame FFT of eight, keep their tone.
        const std::size_t frame = (i - HeaderSize) / 8;
        if (frame < 5 * kFft || frame >= 6 * kFft) {
            bytes[i] = 0;
        }
    }
    const Strip strip = StripOf("burst.wav", bytes);
    // One column covers all eight FFT frames, with StopMs truncated to 42.
    WaterfallSettings settings = Settings(1, 8 * kFft * 1000 / kRate);
    const std::vector<StripPower> mean = Run({strip}, settings);
    settings.Peak = true;
    const std::vector<StripPower> peak = Run({strip}, settings);
    // With a single column, index 87 is row 87, the tone's row.
    const float meanTone = mean[0].Power[87];
    const float peakTone = peak[0].Power[87];
    // The peak keeps the one loud frame's power, while the mean divides it over eight frames, so
    // the ratio is 8.
    EXPECT_NEAR(peakTone / meanTone, 8.0f, 0.01f);  // one frame of eight
}

TEST_F(Spectrum, ThreadsNeverChangeTheResult) {
    const test::ToneForm form{"i16 I/Q", 1, 2, 16};
    const Strip a = StripOf("a.wav", test::ToneRecording(form, kRate, 7000000, kOffset, 40 * kFft));
    // A second strip with a different length, centre and offset sign.
    const Strip b = StripOf("b.wav", test::ToneRecording(form, kRate, 7100000, -kOffset, 30 * kFft));
    // 40·256·1000 / 48000 = 213.33, truncated to 213 ms.
    const std::int64_t stop = 40 * kFft * 1000 / kRate;
    const std::vector<StripPower> one = Run({a, b}, Settings(17, stop, 1));
    for (const unsigned threads : {2u, 3u, 8u}) {
        const std::vector<StripPower> many = Run({a, b}, Settings(17, stop, threads));
        for (std::size_t s = 0; s < one.size(); ++s) {
            // The floats are compared exactly, so any change in how sums are ordered across thread
            // counts would fail this check.
            EXPECT_EQ(many[s].Power, one[s].Power) << threads << " threads";
            EXPECT_EQ(many[s].Drawn, one[s].Drawn);
        }
    }
}

TEST_F(Spectrum, AFileThatCannotBeReadIsNamed) {
    const test::ToneForm form{"i16 I/Q", 1, 2, 16};
    Strip strip = StripOf("a.wav", test::ToneRecording(form, kRate, 7000000, kOffset, 4 * kFft));
    // The file is removed after the strip is built, so it is named but no longer exists when
    // ComputeWaterfall opens it.
    fs::remove("a.wav");
    const std::vector<StripPower> powers = Run({strip}, Settings(4, 4 * kFft * 1000 / kRate));
    // rfind with position 0 matches only at the start, so this checks that Error begins with
    // "a.wav: ".
    EXPECT_EQ(powers[0].Error.rfind("a.wav: ", 0), 0u) << powers[0].Error;
}

}  // namespace
}  // namespace kalimber::spectrum
