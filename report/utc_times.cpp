// A recording's and a chain's times in UTC, as every report form shows them
// under --utc: the same text as the stored times, or why there is none.
#include "report/writers.h"

#include "session/utc_offset.h"

namespace kalimber {
namespace {

// One stored time of a file in UTC; empty, with why, where it has none.
std::string UtcOf(const Recording& file, const FieldRow& row, std::string& why) {
    const std::optional<std::int64_t> shift = ClockShiftMs(file, Clock::Utc);
    if (!shift) {
        why = why.empty() ? NoUtcReason(file) : why;
        return "";
    }
    const std::optional<TimeStamp> moved = ShiftedStamp(FieldTime(file.Header, row), *shift);
    if (!moved) {
        why = why.empty() ? std::string(row.Label) + " is no date and time" : why;
        return "";
    }
    return TimeText(*moved);
}

}  // namespace

UtcTimes UtcTimesOf(const Recording& recording) {
    UtcTimes times;
    times.Start = UtcOf(recording, field::StartTime, times.Why);
    times.Stop = UtcOf(recording, field::StopTime, times.Why);
    return times;
}

UtcTimes UtcTimesOf(const Chain& chain) {
    UtcTimes times;
    if (chain.Files.empty()) {
        times.Why = "no file";
        return times;
    }
    times.Start = UtcOf(chain.Files.front(), field::StartTime, times.Why);
    times.Stop = UtcOf(chain.Files.back(), field::StopTime, times.Why);
    return times;
}

}  // namespace kalimber
