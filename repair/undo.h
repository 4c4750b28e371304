// --undo: each file a log names, newest first, given back its old bytes
// where it still holds the new ones.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "repair/repair.h"
#include "repair/read_log.h"
#include "repair/write_log.h"

namespace kalimber {

// The undo of one logged write, worked out on the file as it now stands:
// each run that holds its new bytes gets its old ones back, a run that
// holds its old bytes stays, and a file with any other bytes there is
// refused as changed since the log.
// A file at the logged path that is not the one written (its identity
// differs: renamed away, another renamed in) is refused, and where the
// written one went is said.
PlannedEdit PlanUndo(const Recording& now, const LoggedWrite& write);

// The summary before an undo's first write, as every write mode tells it:
// each logged file read, newest write first, and a line a field it will give back.
std::vector<std::string> UndoChanges(const std::vector<LoggedWrite>& writes);

// Where the file of that identity is in the folder of path: "now d/a.old",
// or "not in that folder".
std::string WhereItWent(const std::filesystem::path& path, const FileIdentity& identity);

}  // namespace kalimber
