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
// On Clock::Utc the time axis is UTC, by each recording's LocalToUTC; a file
// whose times have none is named and left out.
Writer MakeSvgWriter(const std::vector<std::string>& paths, Clock clock = Clock::Stored);
Writer MakeWaterfallWriter(const std::vector<std::string>& paths, const WaterfallOptions& waterfall, Console& console,
                           Clock clock = Clock::Stored);

}  // namespace kalimber
