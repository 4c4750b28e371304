// A patch's outcome as one JSON object: the line --json prints, and the
// outcome line of the write log.
#pragma once

#include <string>

#include "repair/patch.h"

namespace kalimber {

std::string JsonPatch(const PatchOutcome& outcome);

}  // namespace kalimber
