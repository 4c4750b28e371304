// The plan of a cut: the range found among the chain's whole units by the
// duration rule, refused where it leaves the session or spans a gap.
#include "cut/cut_plan.h"

#include <algorithm>
#include <chrono>

#include "header/duration.h"
#include "session/calendar.h"

namespace kalimber::cut {
namespace {

std::string Shown(std::int64_t ms) {
    const std::optional<TimeStamp> stamp = StampAt(Millis(std::chrono::milliseconds(ms)));
    return stamp ? TimeText(*stamp) : std::to_string(ms) + " ms";
}

std::int64_t EndOf(const CutForm& form, const CutSource& file) {
    return UnitTime(form, file.StartMs, file.Units);
}

// The first unit of a file that starts at or after ms (Units where none does).
std::int64_t FirstUnitFrom(const CutForm& form, const CutSource& file, std::int64_t ms) {
    std::int64_t low = 0;
    std::int64_t high = file.Units;
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (UnitTime(form, file.StartMs, middle) < ms) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// The unit that holds ms: the last one that starts at or before it.
std::int64_t UnitHolding(const CutForm& form, const CutSource& file, std::int64_t ms) {
    const std::int64_t next = FirstUnitFrom(form, file, ms);
    return next < file.Units && UnitTime(form, file.StartMs, next) == ms ? next : std::max<std::int64_t>(next - 1, 0);
}

}  // namespace

std::int64_t UnitTime(const CutForm& form, std::int64_t startMs, std::int64_t unit) {
    const std::int64_t span = DurationMillisec(unit, static_cast<int>(form.UnitFrames), form.SampleRate);
    return span == INT64_MIN ? INT64_MAX / 4 : startMs + span;
}

CutPlan PlanCut(const std::vector<CutSource>& chain, const CutForm& form, std::int64_t fromMs, std::int64_t toMs,
                std::int64_t mostPartBytes) {
    CutPlan plan;
    if (chain.empty() || form.SampleRate == 0 || form.UnitBytes <= 0 || form.UnitFrames <= 0) {
        plan.Why = "the recordings hold no samples to cut";
        return plan;
    }
    const std::int64_t first = chain.front().StartMs;
    const std::int64_t last = EndOf(form, chain.back());
    if (fromMs < first || toMs > last) {
        plan.Why = "the range reaches outside the session, which runs from " + Shown(first) + " to " + Shown(last);
        return plan;
    }
    // The file that holds FROM (or the next one, where FROM falls between
    // two), and the one that holds TO.
    std::size_t from = 0;
    while (from + 1 < chain.size() && EndOf(form, chain[from]) <= fromMs) {
        ++from;
    }
    std::size_t to = from;
    while (to + 1 < chain.size() && chain[to + 1].StartMs < toMs) {
        ++to;
    }
    for (std::size_t i = from; i < to; ++i) {
        if (!chain[i].JoinBreak.empty()) {
            plan.Why = "the range spans " + chain[i].JoinBreak;
            return plan;
        }
    }
    const std::int64_t firstUnit = fromMs < chain[from].StartMs ? 0 : UnitHolding(form, chain[from], fromMs);
    const std::int64_t endUnit = std::min(FirstUnitFrom(form, chain[to], toMs), chain[to].Units);
    // The pieces in order, each a run of whole units of one file.
    std::vector<Piece> pieces;
    std::vector<std::int64_t> units;
    for (std::size_t i = from; i <= to; ++i) {
        const std::int64_t begin = i == from ? firstUnit : 0;
        const std::int64_t end = i == to ? endUnit : chain[i].Units;
        if (end > begin) {
            pieces.push_back(Piece{i, CutHeaderBytes + begin * form.UnitBytes, (end - begin) * form.UnitBytes});
            units.push_back(end - begin);
        }
    }
    if (pieces.empty()) {
        plan.Why = "the range from " + Shown(fromMs) + " to " + Shown(toMs) + " holds no whole " +
                   (form.UnitFrames > 1 ? "block" : "frame") + " of samples";
        return plan;
    }
    const std::int64_t perPart = (mostPartBytes - CutHeaderBytes) / form.UnitBytes;
    if (perPart <= 0) {
        plan.Why = "a block of " + std::to_string(form.UnitBytes) + " bytes does not fit in a file";
        return plan;
    }
    const CutSource& head = chain[pieces.front().Source];
    plan.StartMs = UnitTime(form, head.StartMs, (pieces.front().Offset - CutHeaderBytes) / form.UnitBytes);
    std::int64_t total = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::int64_t left = units[p];
        std::int64_t offset = pieces[p].Offset;
        while (left > 0) {
            if (plan.Parts.empty() || plan.Parts.back().Units == perPart) {
                Part part;
                part.StartMs = UnitTime(form, plan.StartMs, total);
                plan.Parts.push_back(part);
            }
            Part& part = plan.Parts.back();
            const std::int64_t take = std::min(left, perPart - part.Units);
            part.Pieces.push_back(Piece{pieces[p].Source, offset, take * form.UnitBytes});
            part.Units += take;
            total += take;
            part.StopMs = UnitTime(form, plan.StartMs, total);
            offset += take * form.UnitBytes;
            left -= take;
        }
    }
    plan.StopMs = plan.Parts.back().StopMs;
    plan.DataBytes = total * form.UnitBytes;
    return plan;
}

std::vector<Part> SplitUnits(std::int64_t units, const CutForm& form, std::int64_t startMs,
                             std::int64_t mostPartBytes) {
    std::vector<Part> parts;
    const std::int64_t perPart = form.UnitBytes > 0 ? (mostPartBytes - CutHeaderBytes) / form.UnitBytes : 0;
    for (std::int64_t done = 0; perPart > 0 && done < units;) {
        Part part;
        part.Units = std::min(perPart, units - done);
        part.StartMs = UnitTime(form, startMs, done);
        done += part.Units;
        part.StopMs = UnitTime(form, startMs, done);
        parts.push_back(part);
    }
    return parts;
}

}  // namespace kalimber::cut
