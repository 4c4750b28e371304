// The JSON forms that a report and the write log share: a time as its eight
// words, a field's value as its kind holds it, and one line of text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "header/fields.h"
#include "header/recording_header.h"

namespace kalimber {

using Json = nlohmann::ordered_json;

// One line; bytes that are not UTF-8 as U+FFFD.
std::string Dump(const Json& value);

Json TimeJson(const TimeStamp& t);

Json FieldJson(const RecordingHeader& header, const FieldRow& row);

}  // namespace kalimber
