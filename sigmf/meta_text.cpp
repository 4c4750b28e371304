// The metadata's keys, in a fixed order: SigMF's core first, then the header's
// own fields under the tool's extension namespace.
#include "sigmf/meta_text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "session/calendar.h"
#include "session/chain.h"
#include "session/utc_offset.h"
#include "platform/unicode.h"
#include "sigmf/sample_type.h"

namespace kalimber::sigmf {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kRecorder = "kalimber 1.0";

// A text field up to its first NUL, as the report shows it.
std::string FieldText(const std::uint8_t* bytes, std::size_t width) {
    std::size_t length = 0;
    while (length < width && bytes[length] != 0) {
        ++length;
    }
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A stamp that is no date and time is kept as its eight numbers; one that
// is, moved by minutes to UTC and written with its Z.
Json TimeValue(const TimeStamp& time, std::int32_t minutes = 0) {
    const std::optional<Millis> at = StampInstant(time);
    const std::optional<TimeStamp> moved = at ? StampAt(*at + std::chrono::minutes(minutes)) : std::nullopt;
    if (const std::string text = moved ? Rfc3339(*moved) : ""; !text.empty()) {
        return text;
    }
    return Json::array({time.Year.Get(), time.Month.Get(), time.DayOfWeek.Get(), time.Day.Get(), time.Hour.Get(),
                        time.Minute.Get(), time.Second.Get(), time.Millisecond.Get()});
}

// The stored time as the receiver's clock has it: RFC 3339 without a zone.
Json StoredText(const TimeStamp& time) {
    std::string text = Rfc3339(time);
    if (text.empty()) {
        return TimeValue(time);
    }
    text.pop_back();  // the Z: this is no UTC
    return text;
}

Json Extension() {
    return Json::array({Json{{"name", "kalimber"}, {"version", ExtensionVersion}, {"optional", true}}});
}

}  // namespace

std::string Rfc3339(const TimeStamp& time) {
    if (!Instant(time) || time.Year.Get() > 9999) {
        return "";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned{time.Year.Get()},
                  unsigned{time.Month.Get()}, unsigned{time.Day.Get()}, unsigned{time.Hour.Get()},
                  unsigned{time.Minute.Get()}, unsigned{time.Second.Get()}, unsigned{time.Millisecond.Get()});
    return text;
}

MetaFile MetaText(const Recording& recording, const std::string& dataset, const std::string& collection) {
    MetaFile meta;
    if (!recording.Error.empty()) {
        meta.Why = recording.Error;
        return meta;
    }
    if (recording.Check != RecordingCheck::Ok) {
        meta.Why = std::string("not a recording that passes the check (") + CheckName(recording.Check) + ")";
        return meta;
    }
    const RecordingHeader& header = recording.Header;
    const SampleType type = TypeOf(header.Fmt);
    if (!type.Why.empty()) {
        meta.Why = "SigMF has no type for " + type.Why;
        return meta;
    }
    if (std::u16string wide; !Utf8ToUtf16(dataset, wide)) {
        meta.Why = "its name is not UTF-8, and SigMF names the dataset by its name";
        return meta;
    }
    const AuxiChunk& auxi = header.Auxi;
    const OrvaChunk& orva = header.Orva;
    const std::int64_t samples = recording.Size - static_cast<std::int64_t>(HeaderSize);
    const std::int64_t trailing = samples % type.FrameBytes;

    Json global;
    global["core:version"] = SigmfVersion;
    global["core:datatype"] = type.Datatype;
    global["core:sample_rate"] = header.Fmt.SampleRate.Get();
    global["core:dataset"] = dataset;
    if (trailing != 0) {
        global["core:trailing_bytes"] = trailing;
    }
    global["core:recorder"] = kRecorder;
    global["core:hw"] = "USB device " + Hex(orva.VID.Get(), 4) + ":" + Hex(orva.PID.Get(), 4) + ", serial number " +
                        FieldText(orva.SN, sizeof orva.SN);
    global["core:description"] =
        "receiver settings: demodulator at " + std::to_string(orva.LastDemodFreq.Get()) + " Hz, " +
        std::to_string(orva.LastDemodBw.Get()) + " Hz wide, mode " + std::to_string(orva.LastDemodMode.Get()) +
        "; filter " + std::to_string(orva.Filter) + ", attenuator " + std::to_string(orva.Attenuator) +
        "; receive mode " + std::to_string(orva.RxMode) + "; options 0x" + Hex(orva.Options1, 2) + " 0x" +
        Hex(orva.Options2, 2) + "; vendor chunk version " + std::to_string(orva.Version);
    if (!collection.empty()) {
        global["core:collection"] = collection;
    }
    global["core:extensions"] = Extension();
    // Times in UTC by the receiver's LocalToUTC, where it is readable; the
    // stored ones (its own clock) kept beside them.
    const std::optional<std::int32_t> offset = UtcOffsetMinutes(orva.LocalToUTC.Get());
    const std::int32_t minutes = offset.value_or(0);
    global["kalimber:stop_time"] = TimeValue(auxi.StopTime, minutes);
    global["kalimber:bandwidth"] = auxi.Bandwidth.Get();
    global["kalimber:ad_frequency"] = auxi.ADFrequency.Get();
    global["kalimber:if_frequency"] = auxi.IFFrequency.Get();
    global["kalimber:iq_offset"] = auxi.IQOffset.Get();
    global["kalimber:db_offset"] = auxi.DBOffset.Get();
    global["kalimber:max_val"] = auxi.MaxVal.Get();
    global["kalimber:check"] = CheckName(recording.Check);
    if (recording.Duration) {
        global["kalimber:duration_ms"] = *recording.Duration;
    }
    global["kalimber:local_to_utc"] = orva.LocalToUTC.Get();
    if (offset && minutes != 0) {
        global["kalimber:stored_stop_time"] = StoredText(auxi.StopTime);
        global["kalimber:time_base"] =
            "core:datetime and kalimber:stop_time are UTC: the header's StartTime and StopTime, which the receiver's "
            "clock stored (kalimber:stored_start_time, kalimber:stored_stop_time), plus kalimber:local_to_utc minutes";
    } else if (!offset) {
        global["kalimber:time_base"] = "core:datetime and kalimber:stop_time are the header's StartTime and StopTime as "
                                       "stored, read as UTC: its " + UnreadableOffset(orva.LocalToUTC.Get());
    }

    Json capture;
    capture["core:sample_start"] = 0;
    capture["core:header_bytes"] = HeaderSize;
    capture["core:frequency"] = auxi.CenterFreq.Get();
    if (const Json start = TimeValue(auxi.StartTime, minutes); start.is_string()) {
        capture["core:datetime"] = start;
        if (offset && minutes != 0) {
            capture["kalimber:stored_start_time"] = StoredText(auxi.StartTime);
        }
    } else {
        capture["kalimber:start_time"] = TimeValue(auxi.StartTime);
    }

    Json whole;
    whole["global"] = std::move(global);
    whole["captures"] = Json::array({std::move(capture)});
    whole["annotations"] = Json::array();
    meta.Text = whole.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
    return meta;
}

namespace {

// A key of this tool's in the objects it writes: its extension's, and the
// core keys it sets, some of them only now and then.
bool OwnKey(const std::string& key, const Json& ours) {
    return key.rfind("kalimber:", 0) == 0 || ours.contains(key) || key == "core:trailing_bytes" ||
           key == "core:collection" || key == "core:datetime" || key == "core:description";
}

// ours's keys in their order, then there's other keys in theirs.
Json Merged(const Json& ours, const Json& there) {
    Json merged = ours;
    if (!there.is_object()) {
        return merged;
    }
    for (const auto& [key, value] : there.items()) {
        if (!OwnKey(key, ours)) {
            merged[key] = value;
        }
    }
    return merged;
}

// This tool's extension as ours declares it, and every other one that there declares.
Json MergedExtensions(const Json& ours, const Json& there) {
    Json merged = ours;
    if (!there.is_array()) {
        return merged;
    }
    for (const Json& extension : there) {
        if (!extension.is_object() || extension.value("name", Json()) != "kalimber") {
            merged.push_back(extension);
        }
    }
    return merged;
}

// An annotation this tool wrote says so: its generator is the tool.
bool OwnAnnotation(const Json& annotation) {
    const Json generator = annotation.is_object() ? annotation.value("core:generator", Json()) : Json();
    return generator.is_string() && generator.get<std::string>().rfind("kalimber", 0) == 0;
}

}  // namespace

std::string KeepTheirs(const std::string& ours, const std::string& there) {
    const Json mine = Json::parse(ours, nullptr, false);
    const Json read = Json::parse(there, nullptr, false);
    if (!mine.is_object() || !read.is_object()) {
        return ours;
    }
    Json whole = mine;
    for (const char* part : {"global", "collection"}) {
        if (mine.contains(part) && mine[part].is_object()) {
            const Json theirs = read.contains(part) ? read[part] : Json();
            whole[part] = Merged(mine[part], theirs);
            if (theirs.is_object() && theirs.contains("core:extensions")) {
                whole[part]["core:extensions"] = MergedExtensions(mine[part]["core:extensions"], theirs["core:extensions"]);
            }
        }
    }
    // The first capture is this tool's, with keys of others kept; any
    // captures after it are others'.
    if (mine.contains("captures") && read.contains("captures") && read["captures"].is_array()) {
        const Json& theirs = read["captures"];
        Json captures = Json::array();
        for (std::size_t i = 0; i < std::max(theirs.size(), mine["captures"].size()); ++i) {
            if (i < mine["captures"].size()) {
                captures.push_back(Merged(mine["captures"][i], i < theirs.size() ? theirs[i] : Json()));
            } else {
                captures.push_back(theirs[i]);
            }
        }
        whole["captures"] = std::move(captures);
    }
    // Annotations of others first, in their order, then this tool's own.
    if (mine.contains("annotations") && read.contains("annotations") && read["annotations"].is_array()) {
        Json annotations = Json::array();
        for (const Json& annotation : read["annotations"]) {
            if (!OwnAnnotation(annotation)) {
                annotations.push_back(annotation);
            }
        }
        for (const Json& annotation : mine["annotations"]) {
            annotations.push_back(annotation);
        }
        whole["annotations"] = std::move(annotations);
    }
    // Top-level keys of others after this tool's.
    for (const auto& [key, value] : read.items()) {
        if (!whole.contains(key)) {
            whole[key] = value;
        }
    }
    if (whole == mine) {
        return ours;  // nothing of others to keep: this tool's own bytes
    }
    return whole.dump(4, ' ', false, Json::error_handler_t::replace) + "\n";
}

bool WrittenByUs(const std::string& text) {
    const Json read = Json::parse(text, nullptr, false);
    if (!read.is_object()) {
        return false;
    }
    if (const auto global = read.find("global"); global != read.end() && global->is_object()) {
        const auto recorder = global->find("core:recorder");
        // Any version of this tool: "kalimber 1.0", "kalimber 1.1".
        return recorder != global->end() && recorder->is_string() &&
               recorder->get<std::string>().rfind("kalimber ", 0) == 0;
    }
    if (const auto set = read.find("collection"); set != read.end() && set->is_object()) {
        const auto extensions = set->find("core:extensions");
        if (extensions == set->end() || !extensions->is_array()) {
            return false;
        }
        for (const Json& extension : *extensions) {
            if (extension.is_object() && extension.value("name", Json()) == "kalimber") {
                return true;
            }
        }
    }
    return false;
}

}  // namespace kalimber::sigmf
