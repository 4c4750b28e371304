// The session picture as a writer: it takes in every file and chain of a
// report, and writes the SVG once the last one is in.
#pragma once

#include <string>
#include <vector>

#include "picture/waterfall_strips.h"
#include "report/writers.h"

namespace kalimber {

// paths: the PATHs the picture is of, for its heading. With waterfall, each
// recording's spectrum is drawn inside its bar from its samples; a file that
// cannot be drawn is told on the console and left out.
Writer MakeSvgWriter(const std::vector<std::string>& paths);
Writer MakeWaterfallWriter(const std::vector<std::string>& paths, const WaterfallOptions& waterfall, Console& console);

}  // namespace kalimber
