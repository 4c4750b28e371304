// The cut's plan and headers: which whole blocks a range takes, in one file
// and across several, where it is refused, and how parts are split and named.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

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

}  // namespace
}  // namespace kalimber::cut
