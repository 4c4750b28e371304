// The strict reading of a write log: intents taken in order, a cut-off line
// passed over by its number, and a corrupt one refused where it could hide a write.
#include "repair/read_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <nlohmann/json.hpp>

#include "header/fields.h"
#include "platform/unicode.h"

namespace kalimber {
namespace {

using Json = nlohmann::ordered_json;

// The longest line a log may hold: an intent of a path of some thousands of
// bytes in hex, many times over.
constexpr std::size_t kLongestLine = 1 << 20;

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

// A line passed over: cut off as it was written, or corrupt whole; for a
// corrupt one, the file it names where that can still be read from it.
struct BadLine {
    std::size_t Number = 0;
    bool Cut = false;
    bool Outcome = false;  // an outcome's line: the intent before it says what to undo
    std::string Why;       // what is wrong with a corrupt line
    std::optional<LoggedWrite> Names;
};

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

// One line of a log: an intent taken into writes, an outcome passed over,
// a line passed over into bad; or why the whole log is refused.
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

// True where two logged names are one file: by identity where both are
// there, by the path made whole otherwise.
bool SameFile(const LoggedWrite& named, const LoggedWrite& write) {
    FileIdentity one;
    FileIdentity other;
    if (IdentifyPath(named.Path, one)) {
        if (write.Identity && *write.Identity == one) {
            return true;
        }
        if (IdentifyPath(write.Path, other)) {
            return one == other;
        }
    }
    std::error_code error;
    return std::filesystem::absolute(named.Path, error).lexically_normal() ==
           std::filesystem::absolute(write.Path, error).lexically_normal();
}

// The verdict on the lines passed over: a note each, or why nothing may be written.
std::string JudgeBadLines(const std::vector<BadLine>& bad, LogReading& reading) {
    for (const BadLine& line : bad) {
        const std::string where = "line " + std::to_string(line.Number) + ": ";
        if (line.Cut) {
            reading.Notes.push_back(where + "cut off as it was written (a full disk or a kill); no file was written on "
                                            "its word, and it is passed over");
        } else if (line.Outcome) {
            reading.Notes.push_back(where + "a corrupt outcome, passed over: the intent before it says what to undo");
        } else if (!line.Names) {
            return where + line.Why + ", and no file can be read from it: it could hide an intent for a file "
                                      "this undo would write";
        } else if (std::any_of(reading.Writes.begin(), reading.Writes.end(),
                               [&](const LoggedWrite& write) { return SameFile(*line.Names, write); })) {
            return where + line.Why + ", and it names " + line.Names->Text + ", which this undo would write";
        } else {
            reading.Notes.push_back(where + line.Why + "; its write of " + line.Names->Text + " is not undone");
            reading.Passed = true;
        }
    }
    return "";
}

}  // namespace

std::string ReadLog(const std::string& text, LogReading& reading) {
    // Never waiting on a FIFO put in the log's place since the options were checked.
    std::string error;
    std::FILE* file = OpenRecording(PathFromText(text), false, error);
    if (file == nullptr) {
        return error;
    }
    std::vector<BadLine> bad;
    std::string why;
    std::string line;
    std::size_t number = 0;
    bool ended = false;
    char chunk[65536];
    while (why.empty() && !ended) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        ended = got == 0;
        if (ended && std::ferror(file) != 0) {
            why = "it could not be read";
            break;
        }
        for (std::size_t at = 0; why.empty() && (at < got || (ended && !line.empty()));) {
            const char* newline = static_cast<const char*>(std::memchr(chunk + at, '\n', got - at));
            const std::size_t take = newline != nullptr ? static_cast<std::size_t>(newline - (chunk + at)) : got - at;
            line.append(chunk + at, take);
            at += take + (newline != nullptr ? 1 : 0);
            if (line.size() > kLongestLine) {
                why = "line " + std::to_string(number + 1) + ": longer than any line of a kalimber log";
            } else if (newline != nullptr || ended) {
                why = ReadLogLine(std::move(line), ++number, reading.Writes, bad);
                line.clear();
            }
        }
    }
    std::fclose(file);
    return why.empty() ? JudgeBadLines(bad, reading) : why;
}

}  // namespace kalimber
