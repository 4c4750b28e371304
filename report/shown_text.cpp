// The texts every writer shows alike: times and durations, a break and a
// chain's end in their one wording, well-formed UTF-8, and the write of a record.
#include <string>
#include <string_view>

#include "report/writers.h"
#include "header/print.h"

namespace kalimber {

// Hours are neither padded nor wrapped at 24, minutes and seconds get two digits and milliseconds
// three: 5025678 ms gives 1 hour, 83 % 60 = 23 minutes, 5025 % 60 = 45 seconds and 678 ms, so
// "1:23:45.678"; 0 gives "0:00:00.000".
std::string DurationText(std::uint64_t ms) {
    std::string text = std::to_string(ms / 3600000);
    for (const auto& [value, digits] : {std::pair{ms / 60000 % 60, 2}, {ms / 1000 % 60, 2}, {ms % 1000, 3}}) {
        const std::string number = std::to_string(value);
        // Only the millisecond part is three digits wide, so the width picks the separator before
        // each part.
        text += digits == 3 ? '.' : ':';
        // Each part is below 10 to the power of its width, so the subtraction never goes below
        // zero.
        text.append(static_cast<std::size_t>(digits) - number.size(), '0');
        text += number;
    }
    return text;
}

std::string EndName(const ChainEnd& end) {
    std::string text = end.Name;
    if (!end.Why.empty()) {
        text += " (";
        text += end.Why;
        text += ")";
    }
    return text;
}

std::string BreakText(const ChainBreak& b) {
    switch (b.Kind) {
        case BreakKind::Gap:
            return "gap " + std::to_string(b.GapMs) + " ms";
        case BreakKind::Overlap:
            // GapMs is negated here, so a GapMs of -20 reads "overlap 20 ms".
            return "overlap " + std::to_string(-b.GapMs) + " ms";
        case BreakKind::Unreadable:
            return "gap unreadable";
        case BreakKind::Field:
            break;
    }
    if (b.OfCheck) {
        return "Check " + b.FromCheck + " -> " + b.ToCheck;
    }
    return b.Field + " " + std::to_string(b.FromValue) + " -> " + std::to_string(b.ToValue);
}

std::string LinkText(const ChainSummary& summary, const std::string& from, const std::string& to) {
    std::string text;
    for (const ChainBreak& b : summary.Breaks) {
        if (b.From == from && b.To == to) {
            // Only breaks with both this From and this To are joined, in the order of Breaks.
            text += (text.empty() ? "" : "; ") + BreakText(b);
        }
    }
    return text;
}

void WriteOutput(std::string_view text) {
    WriteOutputBytes(text.data(), text.size());
}

}  // namespace kalimber
