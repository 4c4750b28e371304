// The session picture as a writer: it takes in every file and chain of a
// report, and writes the SVG once the last one is in.
#pragma once

#include <string>
#include <vector>

#include "report/writers.h"

namespace kalimber {

// paths: the PATHs the picture is of, for its heading.
Writer MakeSvgWriter(const std::vector<std::string>& paths);

}  // namespace kalimber
