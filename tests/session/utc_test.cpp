// In-process: a recording's times moved to UTC by its LocalToUTC, at the
// edges of the day, the year and the calendar, and where there is none.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "report/writers.h"
#include "session/utc_offset.h"
#include "tests/test_support.h"
#include "tools/sample_recording.h"

namespace kalimber::test {
namespace {

using std::chrono::milliseconds;
using Days = std::chrono::sys_days;

struct UtcRow {
    const char* what;
    std::chrono::sys_time<milliseconds> start;  // stored; the stop is 160 ms later
    std::int32_t localToUtc;
    std::int64_t size;  // the file's: 200 bytes hold no vendor chunk
    const char* utcStart;
    const char* utcStop;
    const char* why;  // a part of it, where there is no UTC
};

TEST(Utc, StoredTimesPlusLocalToUtcAtEveryEdge) {
    using namespace std::chrono;
    const auto sample = sample::SampleStart();
    const auto yearEnd = sys_days{year{2021} / 12 / 31} + hours{23} + minutes{30};
    const auto firstDay = sys_days{year{1601} / 1 / 1} + minutes{10};
    const auto lastDay = sys_days{year{30827} / 12 / 31} + hours{23} + minutes{50};
    const std::int64_t whole = 316 + 122880;
    const UtcRow rows[] = {
        {"a receiver at UTC+1", sample, -60, whole, "2021-04-17 13:03:09.045", "2021-04-17 13:03:09.205", ""},
        {"at UTC-5:30", sample, 330, whole, "2021-04-17 19:33:09.045", "2021-04-17 19:33:09.205", ""},
        {"UTC itself", sample, 0, whole, "2021-04-17 14:03:09.045", "2021-04-17 14:03:09.205", ""},
        {"into the next day", sample, 840, whole, "2021-04-18 04:03:09.045", "2021-04-18 04:03:09.205", ""},
        {"into the next year", yearEnd, 60, whole, "2022-01-01 00:30:00.000", "2022-01-01 00:30:00.160", ""},
        {"back before the calendar", firstDay, -60, whole, "", "", "StartTime is no date and time"},
        {"on past its end", lastDay, 60, whole, "", "", "StartTime is no date and time"},
        {"a figure of no quarter hour", sample, 7, whole, "", "", "LocalToUTC of 7 minutes is no whole number"},
        {"past 14 hours", sample, 855, whole, "", "", "LocalToUTC of 855 minutes"},
        {"the least figure", sample, -2147483647 - 1, whole, "", "", "is not applied"},
        {"no vendor chunk", sample, -60, 200, "", "", "no vendor chunk, so no LocalToUTC"},
    };
    for (const UtcRow& row : rows) {
        SCOPED_TRACE(row.what);
        Recording recording;
        recording.Header = sample::MakeSessionPart(row.start, "");
        recording.Header.Orva.LocalToUTC.Set(row.localToUtc);
        recording.Size = row.size;
        const UtcTimes utc = UtcTimesOf(recording);
        EXPECT_EQ(utc.Start, row.utcStart);
        EXPECT_EQ(utc.Stop, row.utcStop);
        EXPECT_NE(utc.Why.find(row.why), std::string::npos) << utc.Why;
        EXPECT_EQ(utc.Why.empty(), std::string(row.why).empty()) << utc.Why;
        // The stored clock moves nothing, whatever the figure.
        EXPECT_EQ(ClockShiftMs(recording, Clock::Stored), 0);
        // A chain of it alone reads the same.
        Chain chain;
        chain.Files.push_back(recording);
        const UtcTimes ofChain = UtcTimesOf(chain);
        EXPECT_EQ(ofChain.Start, utc.Start);
        EXPECT_EQ(ofChain.Stop, utc.Stop);
    }
}

// A chain's UTC runs from its first file's start to its last one's stop,
// each by its own LocalToUTC.
TEST(Utc, AChainRunsFromItsFirstStartToItsLastStop) {
    Recording a;
    a.Header = sample::MakeSessionPart(sample::SampleStart(), "b.wav");
    a.Header.Orva.LocalToUTC.Set(-60);
    a.Size = 316 + 122880;
    Recording b = a;
    b.Header = sample::MakeSessionPart(sample::SampleStart() + milliseconds{160}, "");
    b.Header.Orva.LocalToUTC.Set(-120);
    Chain chain;
    chain.Files = {a, b};
    const UtcTimes utc = UtcTimesOf(chain);
    EXPECT_EQ(utc.Start, "2021-04-17 13:03:09.045");
    EXPECT_EQ(utc.Stop, "2021-04-17 12:03:09.365");
    EXPECT_EQ(UtcTimesOf(Chain{}).Why, "no file");
}

}  // namespace
}  // namespace kalimber::test
