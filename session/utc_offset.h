// How the receiver's LocalToUTC reads: the minutes that turn its clock (the
// times the header stores) into UTC, where the figure is one a clock can have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "header/recording_header.h"

namespace kalimber {

struct Recording;

// The clock times are shown and taken on: the receiver's own, as its
// headers store them (the default), or UTC by each recording's LocalToUTC.
enum class Clock { Stored, Utc };

// UTC = stored time + LocalToUTC minutes: a receiver at UTC+1 stores -60.
// Readable where it is a whole number of quarter hours within 14 hours
// either way; any other figure is none, and is not applied.
std::optional<std::int32_t> UtcOffsetMinutes(std::int32_t localToUtc);

// Why a figure is not applied: "LocalToUTC of 7 minutes is no whole number
// of quarter hours within 14 hours"; empty for one that is read.
std::string UnreadableOffset(std::int32_t localToUtc);

// The milliseconds that move a recording's stored times onto the clock:
// 0 for the stored one; for UTC, its LocalToUTC, or none where it holds no
// vendor chunk or the figure is unreadable.
std::optional<std::int64_t> ClockShiftMs(const Recording& recording, Clock clock);

// Why a recording's times have no UTC: "no vendor chunk, so no LocalToUTC",
// or UnreadableOffset's words; empty where they have.
std::string NoUtcReason(const Recording& recording);

// A stored stamp on the clock, shifted by shiftMs; nullopt where it is no
// date, or the shift takes it off the calendar.
std::optional<TimeStamp> ShiftedStamp(const TimeStamp& stored, std::int64_t shiftMs);

// " UTC" after a time on UTC, nothing after a stored one.
const char* ClockMark(Clock clock);

}  // namespace kalimber
