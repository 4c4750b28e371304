// The one reading of LocalToUTC that every mode takes: minutes added to the
// stored times give UTC, within the offsets that clocks on Earth use.
#include "session/utc_offset.h"

#include "session/calendar.h"
#include "session/recording.h"

namespace kalimber {

namespace {
// 840 minutes bounds the figure either way, and 15 sets its step: -60 and 345 read, while 7 (no
// multiple of 15) and 855 (past 840) do not.
constexpr std::int32_t MostOffsetMinutes = 14 * 60;
constexpr std::int32_t OffsetStepMinutes = 15;
constexpr std::int64_t MinuteMs = 60000;

// Looks up the Orva row of ChunkTable by the enum's value; this is false also when the recording
// failed to read or is too short for that chunk's head.
bool HoldsVendorChunk(const Recording& recording) {
    return HoldsChunk(recording, ChunkTable[static_cast<std::size_t>(ChunkKind::Orva)]);
}
}  // namespace

std::optional<std::int32_t> UtcOffsetMinutes(std::int32_t localToUtc) {
    // C++'s % keeps the sign, so -7 % 15 is -7 and fails as 7 does, while -60 % 15 is 0 and
    // passes.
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

std::optional<std::int64_t> ClockShiftMs(const Recording& recording, Clock clock) {
    // The stored clock needs no shift, so this is 0 even with no vendor chunk or an unreadable
    // figure.
    if (clock == Clock::Stored) {
        return 0;
    }
    if (!HoldsVendorChunk(recording)) {
        return std::nullopt;
    }
    const std::optional<std::int32_t> minutes = UtcOffsetMinutes(recording.Header.Orva.LocalToUTC.Get());
    // A receiver at UTC+1 stores -60, giving -60 × 60000 = -3600000 ms; the product is taken in 64
    // bits.
    return minutes ? std::optional<std::int64_t>(*minutes * MinuteMs) : std::nullopt;
}

std::string NoUtcReason(const Recording& recording) {
    if (!HoldsVendorChunk(recording)) {
        return "no vendor chunk, so no LocalToUTC";
    }
    return UnreadableOffset(recording.Header.Orva.LocalToUTC.Get());
}

std::optional<TimeStamp> ShiftedStamp(const TimeStamp& stored, std::int64_t shiftMs) {
    const std::optional<Millis> at = StampInstant(stored);
    return at ? StampAt(*at + std::chrono::milliseconds(shiftMs)) : std::nullopt;
}

const char* ClockMark(Clock clock) {
    return clock == Clock::Utc ? " UTC" : "";
}

}  // namespace kalimber
