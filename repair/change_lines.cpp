// The changes a write will make, counted over its files before the first is
// written, and told as one line a field: the summary before the writes.
#include <algorithm>
#include <string>
#include <vector>

#include "repair/repair.h"
#include "session/calendar.h"
#include "session/field_values.h"
#include "platform/unicode.h"

namespace kalimber {

// Tells the changes a write will make: a field's value shown with control characters escaped and
// text or identifier values quoted, one file's change to a field as a line, and the changes across
// many files tallied per field and then told as one line each. Where the shown values match but
// the bytes differ, FindHiddenChange names what changed, so a change in bytes alone is still told.
// CountChanges fills the tally file by file; ChangeLines only reads it.
std::string ShownValue(const RecordingHeader& header, const FieldRow& row) {
    const std::string text = EscapeControls(HeaderFieldText(header, row));
    if (row.Kind == FieldKind::Text || row.Kind == FieldKind::Identifier) {
        return "\"" + text + "\"";
    }
    return text;
}

namespace {

// What changed in a field whose values read the same, as a patch line tells
// it (Line) and as the summary counts it (From, To); Line is empty where the
// bytes are the same too.
struct HiddenChange {
    std::string Line;  // "weekday 3 -> 6", "bytes after its end cleared"
    std::string From;  // "weekday 3", "\"b.wav\" with bytes after its end"
    std::string To;    // "weekday 6", "\"b.wav\""
};

// Compares Width bytes at Offset in both headers; identical bytes return an empty HiddenChange,
// which callers take as no change.
HiddenChange FindHiddenChange(const RecordingHeader& before, const RecordingHeader& after, const FieldRow& row) {
    const std::uint8_t* old = HeaderBytes(before) + row.Offset;
    const std::uint8_t* now = HeaderBytes(after) + row.Offset;
    if (std::equal(old, old + row.Width, now)) {
        return {};
    }
    // A time whose bytes differ only at 4 and 5, the bytes its weekday is read from, is told as a
    // weekday change alone.
    if (row.Kind == FieldKind::Time && std::equal(old, old + 4, now) && std::equal(old + 6, old + row.Width, now + 6)) {
        const std::string from = std::to_string(FieldTime(before, row).DayOfWeek.Get());
        const std::string to = std::to_string(FieldTime(after, row).DayOfWeek.Get());
        return {"weekday " + from + " -> " + to, "weekday " + from, "weekday " + to};
    }
    const std::string shown = ShownValue(after, row);
    if (row.Kind == FieldKind::Text) {
        // Counted as cleared only where the new text has a NUL within Width, the old bytes match
        // up to and including that NUL, and all new bytes after it are zero. For example, with
        // Width 8, old "b.wav\0xy" and new "b.wav\0\0\0" pass, with length 5.
        const std::uint8_t* end = std::find(now, now + row.Width, 0);
        const auto length = static_cast<std::size_t>(end - now);
        if (length < row.Width && std::equal(now, end + 1, old) &&
            std::all_of(end, now + row.Width, [](std::uint8_t b) { return b == 0; })) {
            return {"bytes after its end cleared", shown + " with bytes after its end", shown};
        }
    }
    // Any other difference is told without naming which bytes changed.
    return {"bytes changed that its value does not show", shown + " with bytes changed that its value does not show",
            shown};
}

}  // namespace

// Where the shown values and the bytes both match, the line is "x -> x"; only a hidden change
// replaces it.
std::string ChangeText(const RecordingHeader& before, const RecordingHeader& after, const FieldRow& row) {
    const std::string from = ShownValue(before, row);
    const std::string to = ShownValue(after, row);
    if (from == to) {
        if (HiddenChange hidden = FindHiddenChange(before, after, row); !hidden.Line.empty()) {
            return hidden.Line;
        }
    }
    return from + " -> " + to;
}

void CountChanges(ChangeTally& tally, const Recording& now, const PlannedEdit& edit) {
    // A skipped or refused file is never written, so it adds nothing to the tally.
    if (!edit.Skipped.empty() || !edit.Refused.empty()) {
        return;
    }
    for (const FieldRow* row : edit.Fields) {
        std::string before = ShownValue(now.Header, *row);
        std::string after = ShownValue(edit.After, *row);
        if (before == after) {
            // Bytes the values do not show are a change too: told for what they are.
            HiddenChange hidden = FindHiddenChange(now.Header, edit.After, *row);
            // The bytes are identical too, so there is nothing to count for this field.
            if (hidden.Line.empty()) {
                continue;
            }
            before = std::move(hidden.From);
            after = std::move(hidden.To);
        }
        // Keyed by the row's place in FieldTable, so one field across many files shares an entry.
        ChangeTally::Field& field = tally.Fields[static_cast<std::size_t>(row - FieldTable)];
        // Old holds each distinct before value with the number of files that had it, in the order
        // first seen.
        const auto old = std::find_if(field.Old.begin(), field.Old.end(),
                                      [&](const auto& counted) { return counted.first == before; });
        if (old == field.Old.end()) {
            field.Old.emplace_back(before, 1);
        } else {
            ++old->second;
        }
        // Two distinct new values are enough to tell one shared value from several.
        if (field.New.size() < 2 && std::find(field.New.begin(), field.New.end(), after) == field.New.end()) {
            field.New.push_back(after);
        }
        // OneMove holds only while each file's stamp moves by the same number of milliseconds as
        // the first; a stamp with no instant, before or after, ends it, and once it is false this
        // block is skipped. For example, moves of 3600000 and 3600000 keep it, and a third move of
        // 0 ends it.
        if (row->Kind == FieldKind::Time && field.OneMove) {
            const std::optional<Millis> from = StampInstant(FieldTime(now.Header, *row));
            const std::optional<Millis> to = StampInstant(FieldTime(edit.After, *row));
            const std::optional<std::int64_t> move =
                from && to ? std::optional<std::int64_t>((*to - *from).count()) : std::nullopt;
            field.OneMove = move && (!field.MoveMs || *field.MoveMs == *move);
            field.MoveMs = move;
        }
    }
}

std::vector<std::string> ChangeLines(const ChangeTally& tally) {
    constexpr std::size_t kShown = 4;  // old values named; the rest are counted
    std::vector<std::string> lines;
    for (const auto& [index, field] : tally.Fields) {
        std::vector<std::pair<std::string, int>> old = field.Old;
        // Most files come first, and stable_sort keeps first-seen order among ties. Counts of
        // 5,3,2,2,1,1 name four values and end with ", 2 more values (2 files)".
        std::stable_sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        auto files = [](int n) { return n == 1 ? std::string(" (1 file)") : " (" + std::to_string(n) + " files)"; };
        std::string line = FieldName(FieldTable[index]);
        line += ": ";
        int rest = 0;
        for (std::size_t i = 0; i < old.size(); ++i) {
            if (i < kShown) {
                line += i > 0 ? ", " : "";
                line += old[i].first;
                line += files(old[i].second);
            } else {
                rest += old[i].second;
            }
        }
        if (rest > 0) {
            line += ", ";
            line += std::to_string(old.size() - kShown);
            line += " more values";
            line += files(rest);
        }
        line += " -> ";
        // A single new value is named even for a time; a shared move is told only where the new
        // values differ.
        if (field.New.size() == 1) {
            line += field.New.front();
        } else if (field.OneMove && field.MoveMs) {
            line += "each moved by ";
            line += ShiftText(*field.MoveMs);
        } else {
            line += "different values";
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kalimber
