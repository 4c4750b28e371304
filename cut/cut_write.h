// The writing of a cut: its parts made where no one sees them, from the
// recordings' bytes or through the band filter, then named last first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "console/progress.h"
#include "cut/band_plan.h"
#include "cut/cut_plan.h"
#include "header/recording_header.h"
#include "platform/new_file.h"
#include "session/chain.h"
#include "session/utc_offset.h"

namespace kalimber::cut {

// One stretch of a chain in one sample format: a chain whose format changes
// is cut one stretch at a time. Why says why it cannot be cut at all; After
// names the change that ends it, where one does.
struct CutInput {
    std::vector<const Recording*> Files;
    std::vector<CutSource> Sources;
    CutForm Form;
    std::string Why;
    std::size_t Chain = 0;
    std::string After;
    // What moves its files' stored times onto the clock of the cut: 0, or
    // their LocalToUTC on UTC. Sources' StartMs are on that clock.
    std::int64_t ShiftMs = 0;
};

// What the user chose of the writing: OUT replaced where it is there
// (--force), and the band's samples kept as floats (--float).
struct WriteChoices {
    bool Force = false;
    bool Float = false;
};

// A chain as the stretches of one sample format it holds, each with its
// whole units and times, and the break after each file that ends a join.
// index is the chain's among the run's; maxGapMs as --chain reads gaps.
// On Clock::Utc the times are UTC, and a stretch also ends where LocalToUTC changes.
std::vector<CutInput> Describe(const Chain& chain, std::size_t index, std::int64_t maxGapMs,
                               Clock clock = Clock::Stored);

// The stretches of chains whose samples meet [fromMs, toMs) and, with band,
// hold [low, high]: what a cut is chosen among, with what else the run saw.
struct Meeting {
    std::vector<CutInput> Inputs;
    bool InTime = false;  // a stretch meets the range, whether or not it holds the band
    std::int64_t First = INT64_MAX;  // the span of every stretch read
    std::int64_t Last = INT64_MIN;
    std::vector<std::string> Unreadable;  // why a stretch cannot be cut
    std::string Held;  // "d/a.wav holds 7025.000 to 7175.000 kHz": the stretches in time without the band
};
Meeting InputsMeeting(const std::vector<Chain>& chains, std::int64_t maxGapMs, std::int64_t fromMs, std::int64_t toMs,
                      bool band, double low, double high, Clock clock = Clock::Stored);

// Each name as a path of the system.
std::vector<std::filesystem::path> PathsOf(const std::vector<std::string>& names);

// Closes the recordings before this one: their blocks are taken.
void CloseBefore(std::vector<SourceFile>& sources, std::size_t source);

// The source of piece, opened (as planned: OpenSourceFile's checks) where it
// is not yet, those before it closed; nullptr with why set where it fails.
SourceFile* OpenPiece(std::vector<SourceFile>& sources, const CutInput& chosen, const Piece& piece, std::string& why);

// Names the parts last first, so that OUT appears only when all are there;
// where one fails, those named already go. Empty, or why not.
std::string NameParts(std::vector<NewFile>& files, const std::vector<std::int64_t>& sizes,
                      const std::vector<std::string>& names, bool replace);

// The end of a writing: where why is empty, the parts named (units of
// unitBytes after the header each); then every file not named given up and
// every source closed. Empty, or why not.
std::string FinishParts(std::vector<NewFile>& files, std::vector<SourceFile>& sources, const std::vector<Part>& parts,
                        std::int64_t unitBytes, const std::vector<std::string>& names, bool replace, std::string why);

// The plan's blocks copied byte for byte into its parts, then named. Empty,
// or why not (then nothing of the cut is left).
std::string WriteTimeCut(const WriteChoices& choices, Console& console, const CutInput& chosen,
                         const CutPlan& plan, const std::vector<RecordingHeader>& headers,
                         const std::vector<std::string>& names);

// The plan's frames through the band filter into parts, 16-bit (with the
// gain that keeps every sample from clipping, set in gain) or float, then
// named. Empty, or why not.
std::string WriteBandCut(const WriteChoices& choices, Console& console, const CutInput& chosen,
                         const CutPlan& plan, const BandPlan& bandPlan, const std::vector<Part>& parts,
                         const std::vector<RecordingHeader>& headers, const std::vector<std::string>& names,
                         double& gain);

}  // namespace kalimber::cut
