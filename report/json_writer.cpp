// The JSON writer: one object per line with its "type", chunks keyed by the
// table of fields, written with nlohmann-json, bad UTF-8 as U+FFFD.
#include <nlohmann/json.hpp>

#include "repair/patch_json.h"
#include "session/field_values.h"
#include "session/json_fields.h"
#include "report/writers.h"
#include "platform/unicode.h"

namespace kalimber {
namespace {

// A chunk's fields as an object, or null where the file does not hold it.
Json Chunk(const Recording& recording, ChunkKind kind) {
    // The chunk's row in ChunkTable, at the index of its kind.
    const ChunkRow& chunk = ChunkTable[static_cast<std::size_t>(kind)];
    if (!HoldsChunk(recording, chunk)) {
        return Json();
    }
    Json object = Json::object();
    // Every field the table assigns to this chunk, keyed by its label and valued by FieldJson.
    for (const FieldRow& row : FieldTable) {
        if (row.Chunk == kind) {
            object[row.Label] = FieldJson(recording.Header, row);
        }
    }
    return object;
}


// "utc": {"StartTime": "...", "StopTime": "..."}, with null and a "reason"
// where there is none.
Json UtcObject(const UtcTimes& utc) {
    // An empty time becomes null.
    Json object{{field::StartTime.Label, utc.Start.empty() ? Json() : Json(utc.Start)},
                {field::StopTime.Label, utc.Stop.empty() ? Json() : Json(utc.Stop)}};
    // The reason appears only where UtcTimesOf gave one.
    if (!utc.Why.empty()) {
        object["reason"] = utc.Why;
    }
    return object;
}

}  // namespace

std::string JsonRecord(const Recording& recording, Clock clock) {
    Json record{{"type", "recording"}, {"path", recording.Text}, {"size", recording.Size}};
    for (const ChunkRow& chunk : ChunkTable) {
        // The kind is the row's position in ChunkTable, and Chunk indexes the table back by that
        // kind. The table's order must therefore match the ChunkKind values. Each chunk's value is
        // an object, or null where the file does not hold it.
        record[chunk.Name] = Chunk(recording, static_cast<ChunkKind>(&chunk - ChunkTable.data()));
    }
    // BlockMode is reported only for a recording whose check is Ok, and is null otherwise.
    const bool ok = recording.Check == RecordingCheck::Ok;
    record[CheckLabel] = CheckName(recording.Check);
    record["BlockMode"] = ok ? Json(BlockMode(recording.Header)) : Json();
    // Null where the recording has no duration; "utc" is added only under the UTC clock.
    record[DurationLabel] = recording.Duration ? Json(*recording.Duration) : Json();
    if (clock == Clock::Utc) {
        record["utc"] = UtcObject(UtcTimesOf(recording));
    }
    return Dump(record);
}

std::string JsonChain(const Chain& chain, const ChainSummary& summary, Clock clock) {
    // Indexed by the BreakKind value, so this order must follow the enum's order.
    static constexpr const char* kKinds[] = {"gap", "overlap", "unreadable", "field"};
    Json files = Json::array();
    for (const Recording& file : chain.Files) {
        files.push_back(file.Text);
    }
    Json breaks = Json::array();
    for (const ChainBreak& b : summary.Breaks) {
        const bool field = b.Kind == BreakKind::Field;
        const bool check = b.OfCheck;
        // gap_ms is null for field and unreadable breaks. field, from_value and to_value are set
        // only for a field break. Its values come from FromCheck and ToCheck where the break
        // concerns the check, and from FromValue and ToValue otherwise.
        breaks.push_back(Json{{"from", b.From},
                              {"to", b.To},
                              {"kind", kKinds[static_cast<int>(b.Kind)]},
                              {"gap_ms", field || b.Kind == BreakKind::Unreadable ? Json() : Json(b.GapMs)},
                              {"field", field ? Json(b.Field) : Json()},
                              {"from_value", !field ? Json() : check ? Json(b.FromCheck) : Json(b.FromValue)},
                              {"to_value", !field ? Json() : check ? Json(b.ToCheck) : Json(b.ToValue)}});
    }
    // Null for an absent end, otherwise its name and what named it. Missing and loop use it; fork
    // builds its own object with "first" and no reason.
    auto end = [](const std::optional<ChainEnd>& e) {
        if (!e) {
            return Json();
        }
        Json object{{"name", e->Name}, {"named_by", e->NamedBy}};
        if (!e->Why.empty()) {
            object["reason"] = e->Why;  // a file that is there, but no .wav
        }
        return object;
    };
    Json line{{"type", "chain"},
                    {"chain", Json{{"files", files},
                                   {field::StartTime.Label, TimeJson(summary.StartTime)},
                                   {field::StopTime.Label, TimeJson(summary.StopTime)},
                                   {DurationLabel, summary.WavFileDurationMillisec},
                                   {"breaks", breaks},
                                   {"missing", end(chain.Missing)},
                                   {"loop", end(chain.Loop)},
                                   {"fork", chain.Fork ? Json{{"name", chain.Fork->Name},
                                                              {"named_by", chain.Fork->NamedBy},
                                                              {"first", chain.Fork->First}}
                                                       : Json()}}}};
    // The UTC times go inside the "chain" object, not at the line's top level.
    if (clock == Clock::Utc) {
        line["chain"]["utc"] = UtcObject(UtcTimesOf(chain));
    }
    return Dump(line);
}

std::string JsonError(const std::string& path, const std::string& reason) {
    return Dump(Json{{"type", "error"}, {"path", path}, {"error", reason}});
}

// One JSON object a line.
Writer MakeJsonWriter(Console& console, Clock clock) {
    // No Begin is set, so it stays as BaseWriter made it; patch outcomes print as the line
    // JsonPatch gives.
    Writer writer = BaseWriter(console);
    writer.Record = [clock](const Recording& recording, const ChainColumns*) {
        WriteOutput(JsonRecord(recording, clock) + "\n");
    };
    writer.Error = [](const std::string& path, const std::string& reason, const ChainColumns*) {
        WriteOutput(JsonError(path, reason) + "\n");
    };
    writer.Chain = [clock](const Chain& chain, const ChainSummary& summary) {
        WriteOutput(JsonChain(chain, summary, clock) + "\n");
    };
    writer.Patch = [](const PatchOutcome& outcome) { WriteOutput(JsonPatch(outcome) + "\n"); };
    return writer;
}

// ASCII input comes back unchanged. Other bytes go through Dump and are parsed back, so a CSV cell
// made by TextCell holds the same replacement characters as the JSON line.
std::string WellFormedUtf8(std::string_view bytes) {
    if (IsAscii(bytes)) {
        return std::string(bytes);  // nothing to replace
    }
    // The JSON writer's own replacement, so both forms agree byte for byte.
    return Json::parse(Dump(Json(std::string(bytes)))).get<std::string>();
}

}  // namespace kalimber
