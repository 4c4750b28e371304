// The writing of a cut: its parts made where no one sees them, from the
// recordings' bytes or through the band filter, then named last first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "console/progress.h"
#include "cut/band_plan.h"
#include "cut/cut_plan.h"
#include "header/recording_header.h"
#include "platform/new_file.h"
#include "session/chain.h"

namespace kalimber {

// One chain as a cut sees it: its files, their plan's view and their form,
// or why it cannot be cut.
// One stretch of a chain in one sample format: a chain whose format changes
// is cut one stretch at a time. Why says why it cannot be cut at all; After
// names the change that ends it, where one does.
struct CutInput {
    std::vector<const Recording*> Files;
    std::vector<cut::CutSource> Sources;
    cut::CutForm Form;
    std::string Why;
    std::size_t Chain = 0;
    std::string After;
};

// Each name as a path of the system.
std::vector<std::filesystem::path> PathsOf(const std::vector<std::string>& names);

// Closes the recordings before this one: their blocks are taken.
void CloseBefore(std::vector<SourceFile>& sources, std::size_t source);

// Names the parts last first, so that OUT appears only when all are there;
// where one fails, those named already go. Empty, or why not.
std::string NameParts(std::vector<NewFile>& files, const std::vector<std::int64_t>& sizes,
                      const std::vector<std::string>& names, bool replace);

// The plan's blocks copied byte for byte into its parts, then named. Empty,
// or why not (then nothing of the cut is left).
std::string WriteTimeCut(const CommandLineOptions& options, Console& console, const CutInput& chosen,
                         const cut::CutPlan& plan, const std::vector<RecordingHeader>& headers,
                         const std::vector<std::string>& names);

// The plan's frames through the band filter into parts, 16-bit (with the
// gain that keeps every sample from clipping, set in gain) or float, then
// named. Empty, or why not.
std::string WriteBandCut(const CommandLineOptions& options, Console& console, const CutInput& chosen,
                         const cut::CutPlan& plan, const cut::BandPlan& bandPlan, const std::vector<cut::Part>& parts,
                         const std::vector<RecordingHeader>& headers, const std::vector<std::string>& names,
                         double& gain);

}  // namespace kalimber
