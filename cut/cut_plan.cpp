// The plan of a cut: the range found among the chain's whole units by the
// duration rule, refused where it leaves the session or spans a gap.
#include "cut/cut_plan.h"

#include <algorithm>
#include <chrono>

#include "header/duration.h"
#include "session/calendar.h"

namespace kalimber::cut {
namespace {

std::string Shown(std::int64_t ms, std::string_view mark) {
    const std::optional<TimeStamp> stamp = StampAt(Millis(std::chrono::milliseconds(ms)));
    return stamp ? TimeText(*stamp) + std::string(mark) : std::to_string(ms) + " ms";
}

std::int64_t EndOf(const CutForm& form, const CutSource& file) {
    return UnitTime(form, file.StartMs, file.Units);
}

// floor(a * b / c) for a >= 0 and b, c > 0, without overflow where the
// quotient fits (32-bit hosts have no 128-bit integer); saturates past it.
std::int64_t MulDivFloor(std::int64_t a, std::int64_t b, std::int64_t c) {
    const std::int64_t whole = a / c;
    const std::int64_t rest = a % c;
    if (whole > 0 && whole > (INT64_MAX / 2) / b) {
        return INT64_MAX / 2;
    }
    return whole * b + (rest * b) / c;  // rest * b < c * b: c is a block's ms, b a rate
}

// Units start at exact times, StartMs + unit * UnitFrames * 1000 / rate,
// which are whole milliseconds only where a block lasts a whole number of
// them: found here exactly, never by a time rounded to the ms.
// The units of a file that start before ms.
std::int64_t UnitsBefore(const CutForm& form, const CutSource& file, std::int64_t ms) {
    if (ms <= file.StartMs) {
        return 0;
    }
    const std::int64_t perUnit = form.UnitFrames * 1000;
    const std::int64_t since = ms - file.StartMs;
    const std::int64_t units = MulDivFloor(since, form.SampleRate, perUnit);
    // since * rate = (since / perUnit * perUnit + since % perUnit) * rate.
    const bool exact = (since % perUnit) * static_cast<std::int64_t>(form.SampleRate) % perUnit == 0;
    return std::min(exact ? units : units + 1, file.Units);
}

// units * UnitFrames * 1000 / rate, rounded to the nearest millisecond: the
// closest a header's StartTime comes to a unit's exact start.
std::int64_t NearestMs(const CutForm& form, std::int64_t units) {
    const std::int64_t perUnit = form.UnitFrames * 1000;
    const std::int64_t rate = form.SampleRate;
    const std::int64_t whole = MulDivFloor(units, perUnit, rate);
    const std::int64_t rest = (units % rate) * perUnit % rate;
    return whole + (2 * rest >= rate ? 1 : 0);
}

// True where a file's samples all end by ms, at their exact end.
bool EndsBy(const CutForm& form, const CutSource& file, std::int64_t ms) {
    return ms >= file.StartMs && MulDivFloor(ms - file.StartMs, form.SampleRate, form.UnitFrames * 1000) >= file.Units;
}

// The unit that holds ms: the last one that starts at or before it.
std::int64_t UnitHolding(const CutForm& form, const CutSource& file, std::int64_t ms) {
    if (ms <= file.StartMs || file.Units == 0) {
        return 0;
    }
    const std::int64_t units = MulDivFloor(ms - file.StartMs, form.SampleRate, form.UnitFrames * 1000);
    return std::min(units, file.Units - 1);
}

}  // namespace

std::int64_t UnitTime(const CutForm& form, std::int64_t startMs, std::int64_t unit) {
    const std::int64_t span = DurationMillisec(unit, static_cast<int>(form.UnitFrames), form.SampleRate);
    return span == INT64_MIN ? INT64_MAX / 4 : startMs + span;
}

CutPlan PlanCut(const std::vector<CutSource>& chain, const CutForm& form, std::int64_t fromMs, std::int64_t toMs,
                std::int64_t mostPartBytes, std::string_view mark) {
    CutPlan plan;
    if (chain.empty() || form.SampleRate == 0 || form.UnitBytes <= 0 || form.UnitFrames <= 0 ||
        form.UnitFrames > MostUnitFrames) {
        plan.Why = "the recordings hold no samples to cut";
        return plan;
    }
    const std::int64_t first = chain.front().StartMs;
    const std::int64_t last = EndOf(form, chain.back());
    if (fromMs < first || toMs > last) {
        plan.Why =
            "the range reaches outside the session, which runs from " + Shown(first, mark) + " to " + Shown(last, mark);
        return plan;
    }
    // The file that holds FROM (or the next one, where FROM falls between
    // two), and the one that holds TO.
    std::size_t from = 0;
    while (from + 1 < chain.size() && EndsBy(form, chain[from], fromMs)) {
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
    const std::int64_t endUnit = std::min(UnitsBefore(form, chain[to], toMs), chain[to].Units);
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
        plan.Why = "the range from " + Shown(fromMs, mark) + " to " + Shown(toMs, mark) + " holds no whole " +
                   (form.UnitFrames > 1 ? "block" : "frame") + " of samples";
        return plan;
    }
    const std::int64_t perPart = (mostPartBytes - CutHeaderBytes) / form.UnitBytes;
    if (perPart <= 0) {
        plan.Why = "a block of " + std::to_string(form.UnitBytes) + " bytes does not fit in a file";
        return plan;
    }
    // Times from the head file's StartTime and the units since its own first:
    // each rounded to the nearest ms, so that the parts follow on.
    const CutSource& head = chain[pieces.front().Source];
    const std::int64_t headUnit = (pieces.front().Offset - CutHeaderBytes) / form.UnitBytes;
    const auto timeAt = [&](std::int64_t units) { return head.StartMs + NearestMs(form, headUnit + units); };
    plan.StartMs = timeAt(0);
    std::int64_t total = 0;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        std::int64_t left = units[p];
        std::int64_t offset = pieces[p].Offset;
        while (left > 0) {
            if (plan.Parts.empty() || plan.Parts.back().Units == perPart) {
                Part part;
                part.StartMs = timeAt(total);
                plan.Parts.push_back(part);
            }
            Part& part = plan.Parts.back();
            const std::int64_t take = std::min(left, perPart - part.Units);
            part.Pieces.push_back(Piece{pieces[p].Source, offset, take * form.UnitBytes});
            part.Units += take;
            total += take;
            part.StopMs = timeAt(total);
            offset += take * form.UnitBytes;
            left -= take;
        }
    }
    plan.StopMs = plan.Parts.back().StopMs;
    // A range that begins or ends where nothing was recorded (a gap short
    // enough to be cut through) is cut short: said, not kept quiet.
    if (fromMs < chain[from].StartMs && from > 0) {
        plan.Note =
            "the range starts in the gap before " + chain[from].Text + ": the cut starts at " + Shown(plan.StartMs, mark);
    }
    if (toMs > EndOf(form, chain[to]) && to + 1 < chain.size()) {
        plan.Note += (plan.Note.empty() ? "" : "; ") + std::string("the range ends in the gap after ") + chain[to].Text +
                     ": the cut ends at " + Shown(plan.StopMs, mark);
    }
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
