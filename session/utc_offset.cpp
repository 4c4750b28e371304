// The one reading of LocalToUTC that every mode takes: minutes added to the
// stored times give UTC, within the offsets that clocks on Earth use.
#include "session/utc_offset.h"

namespace kalimber {

namespace {
constexpr std::int32_t MostOffsetMinutes = 14 * 60;
constexpr std::int32_t OffsetStepMinutes = 15;
}  // namespace

std::optional<std::int32_t> UtcOffsetMinutes(std::int32_t localToUtc) {
    if (localToUtc < -MostOffsetMinutes || localToUtc > MostOffsetMinutes || localToUtc % OffsetStepMinutes != 0) {
        return std::nullopt;
    }
    return localToUtc;
}

std::string UnreadableOffset(std::int32_t localToUtc) {
    if (UtcOffsetMinutes(localToUtc)) {
        return "";
    }
    return "LocalToUTC of " + std::to_string(localToUtc) +
           " minutes is no whole number of quarter hours within 14 hours, and is not applied";
}

}  // namespace kalimber
