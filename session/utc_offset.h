// How the receiver's LocalToUTC reads: the minutes that turn its clock (the
// times the header stores) into UTC, where the figure is one a clock can have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kalimber {

// UTC = stored time + LocalToUTC minutes: a receiver at UTC+1 stores -60.
// Readable where it is a whole number of quarter hours within 14 hours
// either way; any other figure is none, and is not applied.
std::optional<std::int32_t> UtcOffsetMinutes(std::int32_t localToUtc);

// Why a figure is not applied: "LocalToUTC of 7 minutes is no whole number
// of quarter hours within 14 hours"; empty for one that is read.
std::string UnreadableOffset(std::int32_t localToUtc);

}  // namespace kalimber
