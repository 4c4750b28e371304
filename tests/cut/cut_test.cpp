// The cut's plan and headers: which whole blocks a range takes, in one file
// and across several, where it is refused, and how parts are split and named.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <complex>
#include <cstring>

#include "cut/band_filter.h"
#include "cut/band_plan.h"
#include "cut/cut_header.h"
#include "cut/cut_plan.h"
#include "session/calendar.h"

namespace kalimber::cut {
namespace {

// 192000 frames a second in blocks of 3072 (16 ms), 4 bytes a frame: files
// of ten blocks (160 ms) from t = 1000 ms, one after the other.
const CutForm kForm{192000, 3072, 12288};
constexpr std::int64_t kBlock = 12288;

std::vector<CutSource> Files(int count, const std::string& breakAfterSecond = "") {
    std::vector<CutSource> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(CutSource{std::string(1, static_cast<char>('a' + i)) + ".wav", 1000 + 160 * i, 10,
                                  i == 1 ? breakAfterSecond : ""});
    }
    return files;
}

struct PlanRow {
    const char* name;
    std::int64_t from;
    std::int64_t to;
    std::vector<Piece> pieces;  // of the one part
    std::int64_t start;
    std::int64_t stop;
};

void PrintTo(const PlanRow& row, std::ostream* out) {
    *out << row.name;
}

class PlanRows : public ::testing::TestWithParam<PlanRow> {};

TEST_P(PlanRows, TakesTheWholeBlocksThatHoldTheRange) {
    const PlanRow& row = GetParam();
    const CutPlan plan = PlanCut(Files(3), kForm, row.from, row.to);
    ASSERT_EQ(plan.Why, "");
    ASSERT_EQ(plan.Parts.size(), 1u);
    const Part& part = plan.Parts[0];
    ASSERT_EQ(part.Pieces.size(), row.pieces.size());
    std::int64_t bytes = 0;
    for (std::size_t i = 0; i < row.pieces.size(); ++i) {
        EXPECT_EQ(part.Pieces[i].Source, row.pieces[i].Source) << i;
        EXPECT_EQ(part.Pieces[i].Offset, row.pieces[i].Offset) << i;
        EXPECT_EQ(part.Pieces[i].Length, row.pieces[i].Length) << i;
        bytes += row.pieces[i].Length;
    }
    EXPECT_EQ(plan.DataBytes, bytes);
    EXPECT_EQ(part.Units * kBlock, bytes);
    EXPECT_EQ(plan.StartMs, row.start);
    EXPECT_EQ(plan.StopMs, row.stop);
    EXPECT_EQ(part.StartMs, row.start);
    EXPECT_EQ(part.StopMs, row.stop);
}

INSTANTIATE_TEST_SUITE_P(
    Cut, PlanRows,
    ::testing::Values(
        PlanRow{"on block boundaries, TO's block left out", 1032, 1080, {{0, 316 + 2 * kBlock, 3 * kBlock}}, 1032, 1080},
        PlanRow{"inside a block: the whole block", 1005, 1010, {{0, 316, kBlock}}, 1000, 1016},
        PlanRow{"a whole file", 1160, 1320, {{1, 316, 10 * kBlock}}, 1160, 1320},
        PlanRow{"across two files", 1128, 1192, {{0, 316 + 8 * kBlock, 2 * kBlock}, {1, 316, 2 * kBlock}}, 1128, 1192},
        PlanRow{"across three files",
                1144, 1336, {{0, 316 + 9 * kBlock, kBlock}, {1, 316, 10 * kBlock}, {2, 316, kBlock}}, 1144, 1336},
        PlanRow{"the whole session", 1000, 1480, {{0, 316, 10 * kBlock}, {1, 316, 10 * kBlock}, {2, 316, 10 * kBlock}},
                1000, 1480}),
    [](const ::testing::TestParamInfo<PlanRow>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// Rates whose blocks last a fraction of a ms (250 kHz: 12.288 ms, 2 MHz:
// 1.536 ms) and whole ones: at every FROM the first block taken is the one
// that holds FROM's sample, the last one starts before TO, and StartTime is
// the first sample's time to the nearest ms.
TEST(Cut, TakesTheBlockThatHoldsEachFromAtAnyRate) {
    for (const std::int64_t rate : {250000, 2000000, 48000, 192000, 24576}) {
        const CutForm form{static_cast<std::uint32_t>(rate), 3072, 3072 * 4};
        // Two files of 10 blocks each, the second from where the first ends
        // (to the ms below): FROM up to its last block, and on into the second.
        const std::vector<CutSource> files{{"a.wav", 5000, 400, ""}};
        const std::int64_t perUnit = 3072 * 1000;  // a block's exact length is perUnit / rate ms
        const std::int64_t secondStart = 5000 + 10 * perUnit / rate;
        const std::vector<CutSource> two{{"a.wav", 5000, 10, ""}, {"b.wav", secondStart, 10, ""}};
        for (std::int64_t from = 5000; from <= secondStart; ++from) {
            const CutPlan plan = PlanCut(two, form, from, secondStart + 5);
            ASSERT_EQ(plan.Why, "") << rate << " " << from;
            const bool inA = (from - 5000) * rate < 10 * perUnit;  // before a's exact end
            EXPECT_EQ(plan.Parts[0].Pieces[0].Source, inA ? 0u : 1u) << rate << " " << from << ": FROM's block";
        }
        int checked = 0;
        for (std::int64_t from = 5000; from < 5200; from += 1) {
            const std::int64_t to = from + 7;
            const CutPlan plan = PlanCut(files, form, from, to);
            ASSERT_EQ(plan.Why, "") << rate << " " << from;
            const std::int64_t first = (plan.Parts[0].Pieces[0].Offset - 316) / form.UnitBytes;
            const std::int64_t units = plan.Parts[0].Units;
            // first * perUnit / rate <= from - 5000 < (first + 1) * perUnit / rate
            EXPECT_LE(first * perUnit, (from - 5000) * rate) << rate << " " << from;
            EXPECT_GT((first + 1) * perUnit, (from - 5000) * rate) << rate << " " << from;
            // The last block starts before TO, the one after it does not.
            EXPECT_LT((first + units - 1) * perUnit, (to - 5000) * rate) << rate << " " << from;
            EXPECT_GE((first + units) * perUnit, (to - 5000) * rate) << rate << " " << from;
            const double exact = 5000 + static_cast<double>(first * perUnit) / static_cast<double>(rate);
            EXPECT_LE(std::fabs(static_cast<double>(plan.StartMs) - exact), 0.5) << rate << " " << from;
            const double stop = 5000 + static_cast<double>((first + units) * perUnit) / static_cast<double>(rate);
            EXPECT_LE(std::fabs(static_cast<double>(plan.StopMs) - stop), 0.5) << rate << " " << from;
            ++checked;
        }
        EXPECT_EQ(checked, 200);
    }
}

// A range that begins or ends in a gap the cut runs through says so.
TEST(Cut, SaysWhereTheRangeStartsOrEndsInAGap) {
    std::vector<CutSource> apart = Files(3);
    apart[1].StartMs = 1200;  // 40 ms after a ends
    apart[2].StartMs = 1360;
    EXPECT_EQ(PlanCut(apart, kForm, 1100, 1180).Note,
              "the range ends in the gap after a.wav: the cut ends at 1970-01-01 00:00:01.160");
    EXPECT_EQ(PlanCut(apart, kForm, 1180, 1250).Note,
              "the range starts in the gap before b.wav: the cut starts at 1970-01-01 00:00:01.200");
    EXPECT_EQ(PlanCut(apart, kForm, 1100, 1250).Note, "");
    EXPECT_EQ(PlanCut(apart, kForm, 1000, 1520).Note, "");
}

TEST(Cut, RefusesARangeOutsideTheSessionAGapOrNoSamples) {
    const std::string span = "the range reaches outside the session, which runs from 1970-01-01 00:00:01.000 to "
                             "1970-01-01 00:00:01.480";
    EXPECT_EQ(PlanCut(Files(3), kForm, 999, 1100).Why, span);
    EXPECT_EQ(PlanCut(Files(3), kForm, 1400, 1481).Why, span);
    EXPECT_EQ(PlanCut(Files(3), kForm, 2000, 3000).Why, span);
    // A break between b and c: a range across it is refused, one up to it is not.
    const std::vector<CutSource> broken = Files(3, "the gap of 5000 ms between b.wav and c.wav");
    EXPECT_EQ(PlanCut(broken, kForm, 1300, 1340).Why, "the range spans the gap of 5000 ms between b.wav and c.wav");
    EXPECT_EQ(PlanCut(broken, kForm, 1300, 1320).Why, "");
    EXPECT_EQ(PlanCut(broken, kForm, 1320, 1340).Why, "");
    // A range inside a gap between two files holds no block.
    std::vector<CutSource> apart = Files(2);
    apart[1].StartMs = 1200;
    EXPECT_EQ(PlanCut(apart, kForm, 1165, 1195).Why,
              "the range from 1970-01-01 00:00:01.165 to 1970-01-01 00:00:01.195 holds no whole block of samples");
    EXPECT_NE(PlanCut({}, kForm, 0, 1).Why, "");
    EXPECT_NE(PlanCut(Files(1), CutForm{0, 3072, kBlock}, 1000, 1010).Why, "");
}

TEST(Cut, SplitsIntoPartsOfWholeBlocksThatFollowOnInTime) {
    // Parts of at most four blocks: 25 blocks from b's third make 4+4+...+1.
    const CutPlan plan = PlanCut(Files(5), kForm, 1192, 1592, 316 + 4 * kBlock + 100);
    ASSERT_EQ(plan.Why, "");
    ASSERT_EQ(plan.Parts.size(), 7u);
    std::int64_t units = 0;
    for (std::size_t p = 0; p < plan.Parts.size(); ++p) {
        const Part& part = plan.Parts[p];
        EXPECT_EQ(part.Units, p + 1 < plan.Parts.size() ? 4 : 1) << p;
        EXPECT_EQ(part.StartMs, 1192 + 16 * units) << p;
        units += part.Units;
        EXPECT_EQ(part.StopMs, 1192 + 16 * units) << p;
        std::int64_t bytes = 0;
        for (const Piece& piece : part.Pieces) {
            bytes += piece.Length;
        }
        EXPECT_EQ(bytes, part.Units * kBlock) << p;
    }
    // The fifth part spans c and d: c's last two blocks, d's first two.
    ASSERT_EQ(plan.Parts[4].Pieces.size(), 2u);
    EXPECT_EQ(plan.Parts[4].Pieces[0].Source, 2u);
    EXPECT_EQ(plan.Parts[4].Pieces[0].Offset, 316 + 8 * kBlock);
    EXPECT_EQ(plan.Parts[4].Pieces[1].Source, 3u);
    EXPECT_EQ(plan.Parts[4].Pieces[1].Offset, 316);
    EXPECT_EQ(plan.Parts[4].Pieces[1].Length, 2 * kBlock);
    EXPECT_NE(PlanCut(Files(1), kForm, 1000, 1010, 316 + kBlock - 1).Why, "");
}

TEST(Cut, FramesWhereTheBlockModeGivesNoDuration) {
    // 8000 frames a second, one frame a unit: 1 ms is 8 frames.
    const CutForm frames{8000, 1, 4};
    const CutPlan plan = PlanCut({CutSource{"a.wav", 0, 8000, ""}}, frames, 250, 500);
    ASSERT_EQ(plan.Why, "");
    EXPECT_EQ(plan.Parts[0].Pieces[0].Offset, 316 + 2000 * 4);
    EXPECT_EQ(plan.Parts[0].Pieces[0].Length, 2000 * 4);
}

TEST(Cut, PartNamesAndHeaders) {
    EXPECT_EQ(PartName("catch.wav", 1), "catch.wav");
    EXPECT_EQ(PartName("catch.wav", 2), "catch-002.wav");
    EXPECT_EQ(PartName("a.b.WAV", 12), "a.b-012.WAV");
    EXPECT_EQ(PartName("catch", 3), "catch-003.wav");
    EXPECT_EQ(PartName("x.wav", 1234), "x-1234.wav");

    RecordingHeader source{};
    std::memcpy(source.Auxi.NextFileName, "old.wav", 7);
    source.Orva.Options1 = 2;
    const std::int64_t start = 1637189520000;  // 2021-11-17 22:52:00 UTC, a Wednesday
    const std::optional<RecordingHeader> header = PartHeader(source, start, start + 120000, 5000000, "next.wav");
    ASSERT_TRUE(header);
    EXPECT_EQ(TimeText(header->Auxi.StartTime), "2021-11-17 22:52:00.000");
    EXPECT_EQ(TimeText(header->Auxi.StopTime), "2021-11-17 22:54:00.000");
    EXPECT_EQ(header->Auxi.StartTime.DayOfWeek.Get(), 3);
    EXPECT_EQ(header->Riff.Size.Get(), 5000000u + 308u);
    EXPECT_EQ(header->Data.Size.Get(), 5000000u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header->Auxi.NextFileName)), "next.wav");
    EXPECT_EQ(header->Orva.Options1, 2);
    const std::optional<RecordingHeader> last = PartHeader(source, start, start + 1, 0, "");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Auxi.NextFileName[0], 0);
    EXPECT_FALSE(PartHeader(source, start, start + 1, 0, std::string(96, 'x')));
    EXPECT_FALSE(PartHeader(source, start, start + 1, 0xFFFFFFFFLL, ""));
}

TEST(Band, RefusesAFilterThatWouldRunForHours) {
    // 10 Hz of 1000003 samples a second: 1.7 million products a sample.
    const BandPlan prime = PlanBand(1000003, 7100000, 7100000, 7100010, 0);
    EXPECT_EQ(prime.Why.rfind("the band of 10 Hz is too narrow to be cut from 1000003 samples a second: the largest "
                              "whole part of that rate that holds it is 1/1, whose filter would take 17",
                              0),
              0u)
        << prime.Why;
    // The same band from 1 MHz is cut at 1/80000, in two quick stages.
    EXPECT_EQ(PlanBand(1000000, 7100000, 7100000, 7100010, 0).Why, "");
    EXPECT_LT(TapsPerSample(PlanBand(1000000, 7100000, 7100000, 7100010, 0)), 100);
    EXPECT_LT(TapsPerSample(PlanBand(2000000, 1566000, 1560000, 1572000, 0)), 20);
}

TEST(Band, PlansTheLargestWholeFactorThatHoldsTheBandOrRefuses) {
    struct Row {
        std::uint32_t rate, centre, low, high, asked;
        std::uint32_t factor;
        std::string why;
    };
    const Row rows[] = {
        {192000, 7100000, 7090000, 7102000, 0, 12, ""},  // 12 kHz: 16000 a second holds 15000
        {2000000, 1566000, 1560000, 1572000, 0, 128, ""},  // 15625 a second
        {192000, 7100000, 7044000, 7153600, 0, 1, ""},  // 109.6 kHz: only the whole rate holds it
        {192000, 7100000, 7004000, 7196000, 0, 0,
         "the band of 192000 Hz is wider than a recording of 192000 samples a second gives with the filter's edges "
         "(less than 153600 Hz)"},
        {192000, 7100000, 7090000, 7102000, 48000, 4, ""},
        {192000, 7100000, 7090000, 7102000, 192000, 1, ""},
        {192000, 7100000, 7090000, 7102000, 14000, 0,
         "--rate 14000 Hz is no whole part of the recording's 192000 Hz that holds the band and its edges (at least 15000 Hz)"},
        {192000, 7100000, 7090000, 7102000, 50000, 0,
         "--rate 50000 Hz is no whole part of the recording's 192000 Hz that holds the band and its edges (at least 15000 Hz)"},
        {192000, 7100000, 7000000, 7102000, 0, 0,
         "the band 7000.000 kHz to 7102.000 kHz lies outside the recording's, which runs from 7004.000 kHz to 7196.000 kHz"},
        {192000, 7100000, 7190000, 7200000, 0, 0,
         "the band 7190.000 kHz to 7200.000 kHz lies outside the recording's, which runs from 7004.000 kHz to 7196.000 kHz"},
        // At the recording's edge the other edge, next to it once mixed
        // down, would pass: a quarter of the band's width must lie between.
        {24576, 7100000, 7087712, 7090000, 0, 0,
         "the band 7087.712 kHz to 7090.000 kHz lies too near the edge of the recording's, which runs from 7087.712 kHz "
         "to 7112.288 kHz: the filter's edge needs 572 Hz (a quarter of the band's width) between the band and each edge"},
        {192000, 7100000, 7186000, 7195000, 0, 0,
         "the band 7186.000 kHz to 7195.000 kHz lies too near the edge of the recording's, which runs from 7004.000 kHz "
         "to 7196.000 kHz: the filter's edge needs 2250 Hz (a quarter of the band's width) between the band and each edge"},
        {192000, 7100000, 7186000, 7193750, 0, 16, ""},
        {192000, 7100000, 7006000, 7014000, 0, 16, ""},
        // A prime rate: only the whole rate holds a band, whose filter is
        // quick for a wide band and refused for a narrow one.
        {1000003, 7100000, 7080000, 7120000, 0, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.low) + ".." + std::to_string(row.high) + " at " + std::to_string(row.asked));
        const BandPlan plan = PlanBand(row.rate, row.centre, row.low, row.high, row.asked);
        EXPECT_EQ(plan.Why, row.why);
        if (row.why.empty()) {
            EXPECT_EQ(plan.Decimation, row.factor);
            EXPECT_EQ(plan.OutRate * plan.Decimation, row.rate);
            EXPECT_EQ(plan.Centre, row.low + (row.high - row.low) / 2);
            EXPECT_EQ(plan.Width, row.high - row.low);
        }
    }
}

// The level in dB of a tone of amplitude 1 at hertz in the output (a
// Hann-windowed DFT at that one frequency), and the output's whole power in
// the same dB: a clean tone gives both alike, anything else shows in the second.
std::pair<double, double> Levels(const std::vector<std::complex<float>>& out, std::size_t from, std::size_t n,
                                 double hertz, double rate) {
    std::complex<double> sum = 0;
    double windowSum = 0;
    double power = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(n));
        windowSum += w;
        const std::complex<double> y(out[from + i]);
        sum += w * y * std::polar(1.0, -2 * std::numbers::pi * std::fmod(hertz * double(i) / rate, 1.0));
        power += std::norm(y);
    }
    return {20 * std::log10(std::abs(sum) / windowSum + 1e-15), 10 * std::log10(power / double(n) + 1e-30)};
}

TEST(Band, KeepsATonesLevelInTheBandAndPutsEveryOtherSixtyDecibelsDown) {
    // 7090 to 7102 kHz of a recording at 7100 kHz, 192000 a second: out at
    // 16000 a second around 7096 kHz.
    const BandPlan plan = PlanBand(192000, 7100000, 7090000, 7102000, 0);
    ASSERT_EQ(plan.Why, "");
    struct Row {
        double hertz;     // the tone, on the dial
        bool inside;
        double heard;     // where an inside tone is heard, from the new centre
    };
    const Row rows[] = {
        {7097000, true, 1000}, {7101500, true, 5500}, {7090125, true, -5875}, {7100000, true, 4000},
        {7105500, false, 0},   // a quarter of the width past the edge
        {7086875, false, 0},
        {7113000, false, 0},   // would fold onto +1 kHz
        {7079000, false, 0},   // would fold onto -1 kHz
        {7056000, false, 0}, {7180000, false, 0},
    };
    constexpr std::size_t n = 1024;
    constexpr std::size_t settle = 256;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hertz);
        BandFilter filter = StartBandFilter(plan);
        std::vector<std::complex<float>> in((n + settle) * plan.Decimation);
        for (std::size_t i = 0; i < in.size(); ++i) {
            in[i] = std::polar(0.5f, static_cast<float>(std::fmod(2 * std::numbers::pi * (row.hertz - 7100000) * double(i) / 192000,
                                                                   2 * std::numbers::pi)));
        }
        std::vector<std::complex<float>> out;
        // In uneven pieces, as a file's blocks come.
        for (std::size_t at = 0; at < in.size();) {
            const std::size_t step = std::min<std::size_t>(in.size() - at, 1000 + at % 777);
            FeedBandFilter(filter, in.data() + at, step, out);
            at += step;
        }
        FinishBandFilter(filter, out);
        ASSERT_EQ(out.size(), n + settle);  // one output for each D inputs, lined up
        const auto [at, whole] = Levels(out, settle / 2, n, row.heard, plan.OutRate);
        if (row.inside) {
            EXPECT_NEAR(at, 20 * std::log10(0.5), 0.5);     // its level, where it belongs
            EXPECT_NEAR(whole, 20 * std::log10(0.5), 0.5);  // and nothing beside it
        } else {
            EXPECT_LT(whole, 20 * std::log10(0.5) - 60);  // down 60 dB wherever it went
        }
    }
}

}  // namespace
}  // namespace kalimber::cut
