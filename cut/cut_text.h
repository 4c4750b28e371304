// How a cut is told: each part's line of summary, and the names of its parts
// as the user spelled OUT.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cut/cut_plan.h"
#include "header/recording_header.h"

namespace kalimber::cut {

// "2026-11-28 23:58:00.000" and mark (" UTC"), or the number where it is
// no date and time.
std::string TimeAt(std::int64_t ms, std::string_view mark = "");

// "catch.wav: 2026-11-28 23:58:00.000 +0:01:30.000, 7100.000 kHz, 192 kHz wide, 69.1 MB",
// mark after the time.
std::string PartSummary(const std::string& name, const Part& part, const RecordingHeader& header, std::int64_t bytes,
                        std::string_view mark = "");

// OUT, then OUT-002.wav ... in OUT's folder, as the user spelled it.
std::vector<std::string> PartNames(const std::string& out, std::size_t parts);

}  // namespace kalimber::cut
