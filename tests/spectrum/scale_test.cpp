// The spectrum's scale and rows: a tone reads its amplitude in dBFS in every
// sample form, rows hold the greatest of their bins, silence is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "spectrum/waterfall_power.h"
#include "tests/test_support.h"
#include "tools/sample_recording.h"

namespace kalimber::spectrum {
namespace {

constexpr std::uint32_t kRate = 48000;
constexpr int kFft = 256;         // bins of 187.5 Hz
constexpr double kOffset = 7500;  // on the centre of bin 40 above the centre

class Scale : public ::testing::Test {
protected:
    void SetUp() override { scratch_ = std::make_unique<test::ScratchDir>(); }
    void TearDown() override { scratch_.reset(); }

    static Strip StripOf(const test::Bytes& bytes) {
        sample::WriteFileBytes("t.wav", bytes);
        RecordingHeader header{};
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(HeaderSize), HeaderBytes(header));
        Strip strip;
        strip.Form = FormOf(header.Fmt);
        const std::int64_t frames = (static_cast<std::int64_t>(bytes.size()) - static_cast<std::int64_t>(HeaderSize)) /
                                    strip.Form.FrameBytes;
        strip.Files.push_back({"t.wav", "t.wav", 0, frames});
        return strip;
    }

    static StripPower Run(const Strip& strip, int height = 0, int columns = 4) {
        WaterfallSettings settings;
        settings.Columns = columns;
        settings.FftSize = kFft;
        settings.StopMs = static_cast<std::int64_t>(strip.Files[0].Frames) * 1000 / strip.Form.Rate;
        settings.Height = height;
        settings.Threads = 2;
        std::atomic<std::uint64_t> read{0};
        return ComputeWaterfall({strip}, settings, read, [] { return false; })[0];
    }

    std::unique_ptr<test::ScratchDir> scratch_;
};

double Db(float power) {
    return 10 * std::log10(static_cast<double>(power));
}

// ToneRecording's tones are 0.8 of its integers' 0.95 of full scale, 0.8
// of 100/128 in 8 bits, 0.8 in floats: each reads 20·log10 of that.
TEST_F(Scale, AToneReadsItsAmplitudeInDbfsInEveryForm) {
    struct Row {
        test::ToneForm form;
        double amplitude;
    };
    const Row rows[] = {
        {{"u8 I/Q", 1, 2, 8}, 0.8 * 100 / 128},     {{"i16 I/Q", 1, 2, 16}, 0.8 * 0.95},
        {{"i24 I/Q", 1, 2, 24}, 0.8 * 0.95},        {{"i32 I/Q", 1, 2, 32}, 0.8 * 0.95},
        {{"f32 I/Q", 3, 2, 32}, 0.8},               {{"u8 real", 1, 1, 8}, 0.8 * 100 / 128},
        {{"i16 real", 1, 1, 16}, 0.8 * 0.95},       {{"f32 real", 3, 1, 32}, 0.8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.form.Name);
        const StripPower power = Run(StripOf(test::ToneRecording(row.form, kRate, 7000000, kOffset, 8 * kFft)));
        ASSERT_EQ(power.Rows, row.form.Channels == 2 ? kFft : kFft / 2);
        for (int c = 0; c < power.Columns; ++c) {
            const auto column = power.Power.begin() + static_cast<std::ptrdiff_t>(c) * power.Rows;
            const float peak = *std::max_element(column, column + power.Rows);
            // The bin's centre: no loss to the window's scallop; 8 bits round by a step.
            EXPECT_NEAR(Db(peak), 20 * std::log10(row.amplitude), row.form.Bits == 8 ? 0.1 : 0.01);
        }
    }
}

// Fewer rows than bins: each row the greatest of the bins whose centres lie
// in it, so a carrier of one bin shows at its level; more rows: each bin
// over its rows. The tone's row is the one its frequency lies in.
TEST_F(Scale, ARowIsTheGreatestOfItsBinsAndTheToneStaysInItsRow) {
    const test::ToneForm form{"f32 I/Q", 3, 2, 32};
    const Strip strip = StripOf(test::ToneRecording(form, kRate, 7000000, kOffset, 8 * kFft));
    // The tone's bin, from the top: rate/2 - (i+1)·rate/N = +7500 Hz is bin 87 of 256.
    for (const int rows : {16, 37, 100, 255, 256, 300, 1024}) {
        SCOPED_TRACE(rows);
        const StripPower power = Run(strip, rows, 1);
        ASSERT_EQ(power.Rows, rows);
        const auto top = std::max_element(power.Power.begin(), power.Power.end());
        EXPECT_NEAR(Db(*top), 20 * std::log10(0.8), 0.01);
        const int row = static_cast<int>(top - power.Power.begin());
        // In bins from the top edge: the tone's bin centre lies in the row,
        // or where rows are finer, the row's middle lies in the tone's bin.
        const double from = static_cast<double>(row) * kFft / rows;
        const double to = static_cast<double>(row + 1) * kFft / rows;
        if (rows <= kFft) {
            EXPECT_TRUE(from <= 87.5 && 87.5 < to) << row;
        } else {
            EXPECT_TRUE(87 <= (from + to) / 2 && (from + to) / 2 < 88) << row;
        }
    }
}

TEST(Rows, EachBinInOneRowAndEachRowWithABin) {
    for (const auto& [rows, bins] : {std::pair{512, 65536}, {16, 64}, {37, 256}, {256, 256}, {300, 256}, {4096, 64}}) {
        SCOPED_TRACE(std::to_string(rows) + " rows of " + std::to_string(bins) + " bins");
        int next = 0;
        for (int r = 0; r < rows; ++r) {
            const auto [first, last] = BinsOfRow(r, rows, bins);
            ASSERT_LT(first, last) << "row " << r << " is empty";
            if (rows < bins) {
                EXPECT_EQ(first, next) << "row " << r;  // every bin once, in order
                next = last;
            } else {
                EXPECT_EQ(last, first + 1);
                EXPECT_GE(first, next);
                next = first;
            }
        }
        EXPECT_EQ(next, rows < bins ? bins : bins - 1);
    }
}

// Digital silence holds nothing: its columns are not drawn and its frames
// are counted; a column with sound beside it is drawn as before.
TEST_F(Scale, DigitalSilenceIsNotDrawnAndItsFramesAreCounted) {
    const test::ToneForm form{"i16 I/Q", 1, 2, 16};
    test::Bytes bytes = test::ToneRecording(form, kRate, 7000000, kOffset, 8 * kFft);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(HeaderSize),
              bytes.begin() + static_cast<std::ptrdiff_t>(HeaderSize + 4 * kFft * 4), 0);  // the first half
    const StripPower power = Run(StripOf(bytes), 0, 8);
    EXPECT_EQ(power.Drawn, (std::vector<std::uint8_t>{0, 0, 0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(power.SilentFrames, 4u);
}

}  // namespace
}  // namespace kalimber::spectrum
