// A patch's outcome as one JSON object: the fields its line names before and
// after, its result, and why it failed, was refused or skipped.
#include "repair/patch_json.h"

#include "session/field_values.h"
#include "session/json_fields.h"

namespace kalimber {

std::string JsonPatch(const PatchOutcome& outcome) {
    const std::vector<const FieldRow*> fields = RecordFields(outcome);
    auto values = [&](const std::optional<RecordingHeader>& header) {
        if (!header) {
            return Json();
        }
        Json object = Json::object();
        for (const FieldRow* row : fields) {
            object[FieldName(*row)] = FieldJson(*header, *row);
        }
        return object;
    };
    static constexpr const char* kNames[] = {"patched", "would-patch", "unchanged", "refused", "failed", "skipped"};
    const bool skipped = outcome.Result == PatchResult::Skipped;
    Json record{{"type", "patch"},
                {"path", outcome.Text},
                {"result", kNames[static_cast<int>(outcome.Result)]},
                {"before", values(outcome.Before)},
                {"after", values(outcome.Before ? outcome.After : std::nullopt)},
                {"error", outcome.Error.empty() || skipped ? Json() : Json(outcome.Error)}};
    if (skipped) {
        record["reason"] = outcome.Error;
    }
    return Dump(record);
}

}  // namespace kalimber
