// --cut: the samples of a time range of one chain among the PATHs, copied
// into a new recording OUT (and OUT-002.wav ... past 4 GiB).
#pragma once

#include "cli/options.h"
#include "console/progress.h"

namespace kalimber {

// Plans, then writes (or with --dry-run, tells) the cut; the exit status.
int CutRecording(const CommandLineOptions& options, Console& console);

}  // namespace kalimber
