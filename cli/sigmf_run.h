// --sigmf: a .sigmf-meta beside each recording the PATHs name, and a
// .sigmf-collection for each chain of two or more files.
#pragma once

#include "cli/options.h"
#include "console/progress.h"

namespace kalimber {

// Writes (or with --dry-run, lists) the metadata of every recording the
// PATHs name, chain by chain; the exit status.
int WriteSigmf(const CommandLineOptions& options, Console& console);

}  // namespace kalimber
