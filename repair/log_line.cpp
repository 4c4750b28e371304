// One line of a write log: its names checked byte for byte, its runs held to
// the fields the tool writes, and a bad line's file read from what is left.
#include "repair/log_line.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "header/fields.h"
#include "platform/platform.h"

namespace kalimber {
namespace {

using Json = nlohmann::ordered_json;

// Hex digits in pairs as bytes; false where they are not.
bool FromHex(const std::string& text, std::vector<std::uint8_t>& bytes) {
    if (text.size() % 2 != 0) {
        return false;
    }
    auto digit = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

// The bytes a log may name: the fields the tool writes (the RIFF size, the
// AUXI chunk past its head, the data size).
bool Writable(std::size_t offset, std::size_t length) {
    const std::size_t end = offset + length;
    return (offset >= 4 && end <= 8) || (offset >= 44 && end <= 208) || (offset >= 312 && end <= HeaderSize);
}

// A name as a line gives it: its text, and its exact bytes in hex where
// they are not UTF-8. The bytes, or why the line cannot be trusted with
// any name: the two disagree (the text shows one file, the bytes another),
// or the name holds a NUL, which no file name can.
std::string NameBytes(const Json& record, const char* key, std::string& name) {
    const std::string hexKey = std::string(key) + "_hex";
    if (!record[key].is_string()) {
        return std::string("a ") + key + " that is not text";
    }
    name = record[key].get<std::string>();
    if (record.contains(hexKey)) {
        std::vector<std::uint8_t> raw;
        if (!record[hexKey].is_string() || !FromHex(record[hexKey].get<std::string>(), raw)) {
            return hexKey + " is not hex";
        }
        const std::string bytes(raw.begin(), raw.end());
        // The text is the bytes as JSON shows them: each byte that is not
        // UTF-8 a U+FFFD.
        if (Json(bytes).dump(-1, ' ', false, Json::error_handler_t::replace) != Json(name).dump()) {
            return std::string(key) + " and " + hexKey + " name different files";
        }
        name = bytes;
    }
    if (name.find('\0') != std::string::npos) {
        return std::string("a ") + key + " with a NUL byte in it";
    }
    return "";
}

// The file a line names, the folder its run was in taken in.
std::string NamedFile(const Json& record, LoggedWrite& write) {
    std::string name;
    if (const std::string why = NameBytes(record, "path", name); !why.empty()) {
        return why;
    }
    write.Text = name;
    write.Path = PathFromText(name);
    if (write.Path.is_relative() && record.contains("folder")) {
        std::string folder;
        if (const std::string why = NameBytes(record, "folder", folder); !why.empty()) {
            return why;
        }
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        const std::filesystem::path there = PathFromText(folder);
        if (error || here != there) {
            write.Path = there / write.Path;  // the run was elsewhere: the file is where it was
            write.Text = PathText(write.Path);
        }
    }
    return "";
}

// The runs and identity of an intent; empty, or why they are not a write of this tool.
std::string IntentRuns(const Json& record, LoggedWrite& write) {
    if (!record.contains("runs") || !record["runs"].is_array() || record["runs"].empty()) {
        return "no runs of bytes";
    }
    if (record.contains("identity") && record["identity"].is_object()) {
        const Json& identity = record["identity"];
        if (!identity.contains("volume") || !identity["volume"].is_number_unsigned() ||
            !identity.contains("index") || !identity["index"].is_number_unsigned()) {
            return "an identity that is not a volume and an index";
        }
        write.Identity = FileIdentity{identity["volume"].get<std::uint64_t>(), identity["index"].get<std::uint64_t>()};
    }
    for (const Json& run : record["runs"]) {
        LoggedRun logged;
        if (!run.is_object() || !run.contains("offset") || !run["offset"].is_number_unsigned() ||
            !run.contains("old") || !run["old"].is_string() || !run.contains("new") || !run["new"].is_string()) {
            return "a run is not an offset with old and new bytes";
        }
        const std::uint64_t offset = run["offset"].get<std::uint64_t>();
        if (offset >= HeaderSize) {
            return "an offset outside 0..315";
        }
        logged.Offset = static_cast<std::size_t>(offset);
        if (!FromHex(run["old"].get<std::string>(), logged.Old) || !FromHex(run["new"].get<std::string>(), logged.New)) {
            return "old or new bytes are not hex";
        }
        if (logged.Old.empty() || logged.Old.size() != logged.New.size() ||
            !Writable(logged.Offset, logged.Old.size())) {
            return "old and new bytes of the wrong length, or outside the fields the tool writes";
        }
        write.Runs.push_back(std::move(logged));
    }
    return "";
}

// The text of "key":"..." in a line that does not parse, where it is whole.
std::optional<std::string> FieldText(const std::string& line, const std::string& key) {
    const std::string opening = "\"" + key + "\":\"";
    const std::size_t start = line.find(opening);
    if (start == std::string::npos) {
        return std::nullopt;
    }
    std::size_t end = start + opening.size();
    while (end < line.size() && line[end] != '"') {
        end += line[end] == '\\' ? 2 : 1;
    }
    if (end >= line.size()) {
        return std::nullopt;
    }
    const Json text = Json::parse(line.substr(start + opening.size() - 1, end - start - opening.size() + 2), nullptr, false);
    return text.is_string() ? std::optional<std::string>(text.get<std::string>()) : std::nullopt;
}

// The file a line that does not parse names, from its path fields alone.
std::optional<LoggedWrite> SalvagedFile(const std::string& line) {
    Json names = Json::object();
    for (const char* key : {"path", "path_hex", "folder", "folder_hex"}) {
        if (const std::optional<std::string> text = FieldText(line, key)) {
            names[key] = *text;
        }
    }
    LoggedWrite write;
    if (!names.contains("path") || !NamedFile(names, write).empty()) {
        return std::nullopt;
    }
    return write;
}

// True where an unparsed line is the start of a JSON line, its end missing.
bool CutOff(const std::string& line) {
    try {
        const Json parsed = Json::parse(line);
        return parsed.is_discarded();
    } catch (const Json::parse_error& error) {
        return error.byte > line.size();
    } catch (const Json::exception&) {
        return false;  // whole, and wrong: a number past any the parser holds
    }
}

}  // namespace

std::string ReadLogLine(std::string line, std::size_t number, std::vector<LoggedWrite>& writes,
                        std::vector<BadLine>& bad) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        return "";  // holds nothing
    }
    BadLine passed;
    passed.Number = number;
    const Json record = Json::parse(line, nullptr, false);
    if (record.is_discarded()) {
        passed.Cut = CutOff(line);
        passed.Outcome = line.rfind("{\"type\":\"patch\",", 0) == 0;
        passed.Why = "not a line of JSON";
        passed.Names = passed.Cut ? std::nullopt : SalvagedFile(line);
        bad.push_back(std::move(passed));
        return "";
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    if (!record.is_object() || !record.contains("type") || !record["type"].is_string() ||
        (record["type"] != "patch" && record["type"] != "intent")) {
        passed.Why = "not a line of a kalimber log";
        bad.push_back(std::move(passed));
        return "";
    }
    if (record["type"] == "patch") {
        return "";  // an outcome: the intent before it says what to undo
    }
    LoggedWrite write;
    if (!record.contains("path")) {
        passed.Why = "an intent without a path";
        bad.push_back(std::move(passed));
        return "";
    }
    if (const std::string why = NamedFile(record, write); !why.empty()) {
        return where + why;  // a name that cannot be trusted is never written
    }
    if (const std::string why = IntentRuns(record, write); !why.empty()) {
        write.Runs.clear();
        passed.Why = why;
        passed.Names = std::move(write);
        bad.push_back(std::move(passed));
        return "";
    }
    writes.push_back(std::move(write));
    return "";
}

}  // namespace kalimber
