// Which bytes of which files of a chain make a cut, in which parts, with what
// times: worked out whole before a byte moves, from the files' headers alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kalimber::cut {

// A part's file stays below 4 GiB, so that its RIFF and data sizes hold.
inline constexpr std::int64_t MostPartBytes = 0xFFFFFFFFLL;
inline constexpr std::int64_t CutHeaderBytes = 316;
inline constexpr std::int64_t MostUnitFrames = 1 << 16;  // the block modes give 3072 and 12288

// What a chain's files share: their rate, and the unit a cut takes whole (a
// block of the block mode, or one frame where the mode gives no duration).
struct CutForm {
    std::uint32_t SampleRate = 0;
    std::int64_t UnitFrames = 1;
    std::int64_t UnitBytes = 0;
};

// One file of the chain: its name as shown, its StartTime in milliseconds
// on the calendar, and the whole units of samples it holds. JoinBreak tells
// why it does not run on into the next file (a gap, a break), or is empty.
struct CutSource {
    std::string Text;
    std::int64_t StartMs = 0;
    std::int64_t Units = 0;
    std::string JoinBreak;
};

// Bytes of a source file, from its start.
struct Piece {
    std::size_t Source = 0;
    std::int64_t Offset = 0;
    std::int64_t Length = 0;
};

// One file of the cut: its pieces in order, its units and its times.
struct Part {
    std::vector<Piece> Pieces;
    std::int64_t Units = 0;
    std::int64_t StartMs = 0;
    std::int64_t StopMs = 0;
};

struct CutPlan {
    std::vector<Part> Parts;
    std::int64_t StartMs = 0;  // the time of the first sample taken, to the nearest ms
    std::int64_t StopMs = 0;   // just after the last one
    std::int64_t DataBytes = 0;
    std::string Why;           // why there is no cut: the range, a gap, a form
    std::string Note;          // where the range starts or ends in a gap the cut runs through
};

// Where unit `unit` of a file starting at startMs begins, by the family's
// own duration rule.
std::int64_t UnitTime(const CutForm& form, std::int64_t startMs, std::int64_t unit);

// The whole units of the chain that hold the samples of [fromMs, toMs),
// split into parts of at most mostPartBytes bytes each, header included.
// Why names the session's span where the range reaches outside it, the gap
// where it spans one, and a range that holds no samples; mark follows each
// time it names (" UTC").
CutPlan PlanCut(const std::vector<CutSource>& chain, const CutForm& form, std::int64_t fromMs, std::int64_t toMs,
                std::int64_t mostPartBytes = MostPartBytes, std::string_view mark = "");

// units whole units from startMs, split into parts of at most
// mostPartBytes bytes each (header included), with their times; no pieces.
std::vector<Part> SplitUnits(std::int64_t units, const CutForm& form, std::int64_t startMs,
                             std::int64_t mostPartBytes = MostPartBytes);

}  // namespace kalimber::cut
