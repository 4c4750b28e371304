// The JSON forms that a report and the write log share, written with
// nlohmann-json.
#include "session/json_fields.h"

namespace kalimber {

std::string Dump(const Json& value) {
    // The output is compact with no indent, and non-ASCII text is not escaped. Bytes that are not
    // valid UTF-8 are replaced rather than making dump throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json TimeJson(const TimeStamp& t) {
    // All eight stored words are written as they are, DayOfWeek included and with no check, so a
    // time that Instant rejects still shows.
    return Json{{"Year", t.Year.Get()},       {"Month", t.Month.Get()},   {"DayOfWeek", t.DayOfWeek.Get()},
                {"Day", t.Day.Get()},         {"Hour", t.Hour.Get()},     {"Minute", t.Minute.Get()},
                {"Second", t.Second.Get()}, {"Millisecond", t.Millisecond.Get()}};
}

// Numbers become JSON numbers, texts and identifiers strings, and times objects.
Json FieldJson(const RecordingHeader& header, const FieldRow& row) {
    switch (row.Kind) {
        case FieldKind::Unsigned:
        case FieldKind::Signed:
            return FieldNumber(header, row);
        case FieldKind::Identifier:
        case FieldKind::Text:
            return FieldString(header, row);
        case FieldKind::Time:
            break;
    }
    return TimeJson(FieldTime(header, row));
}

}  // namespace kalimber
