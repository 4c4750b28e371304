// The one writer of a run, picked from its options: the only place that
// decides what goes to standard output.
#pragma once

#include "cli/options.h"
#include "console/progress.h"
#include "report/writers.h"

namespace kalimber {

// The console and the writer the options ask for, decided here alone: quiet
// under -q (nothing on standard output, no summary), and under --summary
// one that writes the chain sections alone.
Writer PickWriter(const CommandLineOptions& options, Console& console);

}  // namespace kalimber
