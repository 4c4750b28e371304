// The files of a band cut: its frames at the band's rate, in whole blocks of
// the recording's block mode, split into parts with their times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cut/band_plan.h"
#include "cut/cut_plan.h"

namespace kalimber::cut {

// The parts that plan's frames make through band (blockAlign bytes a frame
// in, floats or 16-bit out): each leaves room for the floats written first,
// and its times are those of the band's rate from the plan's start. Empty,
// or why there is no part (less than one block at the band's rate).
std::string BandParts(const CutPlan& plan, const CutForm& form, const BandPlan& band, std::int64_t blockAlign,
                      bool floats, std::vector<Part>& parts);

}  // namespace kalimber::cut
