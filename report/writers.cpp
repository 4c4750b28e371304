// The entries every writer starts from: nothing on standard output, the
// summary line on standard error.
#include "report/writers.h"

namespace kalimber {

Writer BaseWriter(Console& console) {
    Writer writer;
    writer.Begin = [] {};
    writer.Record = [](const Recording&, const ChainColumns*) {};
    writer.Error = [](const std::string&, const std::string&, const ChainColumns*) {};
    writer.Chain = [](const Chain&, const ChainSummary&) {};
    writer.Patch = [](const PatchOutcome&) {};
    writer.End = [&console](const std::string& summary) {
        if (!summary.empty()) {
            TellLine(console, summary);
        }
    };
    writer.Finish = [] { return true; };
    return writer;
}

}  // namespace kalimber
