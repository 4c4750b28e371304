// The ties of the modes that read samples or write files of their own
// (--sigmf, --waterfall, --cut): what each takes, and its values read.
#pragma once

#include <string>
#include <vector>

#include "cli/option_ties.h"
#include "cli/options.h"

namespace kalimber {

// The first option given that a mode of its own output takes none of: a
// report form, the log and its undo, --summary, -P, --where, or an edit;
// nullptr where none was given.
const char* NeitherReportNorEdit(const GivenOptions& given, const CommandLineOptions& options);

// Each returns -1 where the options hold together, else the exit status of
// the usage error it told.
int TieSigmf(const GivenOptions& given, const CommandLineOptions& options);
int TieWaterfall(const GivenOptions& given, CommandLineOptions& options);
int TieCut(const std::vector<std::string>& arguments, const GivenOptions& given, CommandLineOptions& options);

}  // namespace kalimber
