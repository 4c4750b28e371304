// The numbers that options and field values take: a frequency in hertz with
// its suffixes, and the largest gap in milliseconds; whole numbers only.
#pragma once

#include <cstdint>
#include <string_view>

namespace kalimber {

// The longest gap --max-gap takes: a day.
inline constexpr std::int64_t MaxGapLimitMs = 86400000;

// How a frequency reads: as a value, as no frequency at all (a typo, a
// lower-case m), or as one that is no whole number of hertz in range.
enum class HertzReading { Value, NotAFrequency, OutOfRange };

// A frequency as the patch mode takes it: decimal hertz with an optional
// suffix k, K, M or G and an optional Hz in any case (7050000, 7050k, 7.05M,
// 7.05MHz), coming to a whole number of hertz from 0 to 4294967295. hertz is
// set only for a value.
HertzReading ReadHertz(std::string_view text, std::uint32_t& hertz);

// A whole number of milliseconds from 0 to MaxGapLimitMs, digits only.
bool ParseMaxGap(std::string_view text, std::int64_t& milliseconds);

// A whole number from 0 to most, digits only; -1 for anything else.
int ParseWhole(std::string_view text, int most);

// "LOW:HIGH": two decimal numbers (a sign and a fraction allowed, -120:-20.5)
// with low below high; false for anything else.
bool ParseDecibels(std::string_view text, double& low, double& high);

}  // namespace kalimber
