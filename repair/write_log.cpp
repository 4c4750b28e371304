// The write log in JSON Lines: intents synced before their files are
// written, outcomes after, and the strict reading of a log to undo it.
#include "repair/write_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "repair/patch_json.h"
#include "platform/platform.h"
#include "platform/unicode.h"

namespace kalimber {
namespace {

using Json = nlohmann::ordered_json;

std::string Hex(const std::uint8_t* bytes, std::size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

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

bool Append(WriteLog& log, const std::string& line, bool durable) {
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), log.File) != line.size() || std::fputc('\n', log.File) == EOF ||
        std::fflush(log.File) != 0 || (durable && !g_Platform.SyncFile(log.File))) {
        log.Error = log.Text + ": " + (errno != 0 ? std::strerror(errno) : "the system gave no reason");
        return false;
    }
    return true;
}

// The bytes a log may name: the fields the tool writes (the RIFF size, the
// AUXI chunk past its head, the data size).
bool Writable(std::size_t offset, std::size_t length) {
    const std::size_t end = offset + length;
    return (offset >= 4 && end <= 8) || (offset >= 44 && end <= 208) || (offset >= 312 && end <= HeaderSize);
}

}  // namespace

bool OpenLog(const std::string& text, WriteLog& log) {
    log.Text = text;
    // A slip such as --log rec.wav must not append to a recording: a file
    // already there is a log only where it starts as one.
    std::error_code regular;
    std::FILE* existing = std::filesystem::is_regular_file(PathFromText(text), regular)
                              ? OpenPath(PathFromText(text), "rb")
                              : nullptr;
    if (existing != nullptr) {
        const int first = std::fgetc(existing);
        std::fclose(existing);
        if (first != EOF && first != '{') {
            log.Error = text + ": not a log of this tool (it does not start with a JSON line)";
            return false;
        }
    }
    errno = 0;
    log.File = OpenPath(PathFromText(text), "ab");
    if (log.File == nullptr) {
        log.Error = text + ": " + (errno != 0 ? std::strerror(errno) : "the system gave no reason");
        return false;
    }
    return true;
}

bool CloseLog(WriteLog& log) {
    if (log.File == nullptr) {
        return true;
    }
    errno = 0;
    const bool closed = std::fclose(log.File) == 0;
    log.File = nullptr;
    if (!closed && log.Error.empty()) {
        log.Error = log.Text + ": " + (errno != 0 ? std::strerror(errno) : "the system gave no reason");
    }
    return closed;
}

bool SyncLog(WriteLog& log) {
    errno = 0;
    if (!log.Error.empty() || !g_Platform.SyncFile(log.File)) {
        if (log.Error.empty()) {
            log.Error = log.Text + ": " + (errno != 0 ? std::strerror(errno) : "the system gave no reason");
        }
        return false;
    }
    return true;
}

bool LogIntent(WriteLog& log, const FoundPath& found, const Recording& now, const RecordingHeader& after,
               const std::vector<ByteRun>& runs, bool durable) {
    Json record{{"type", "intent"}, {"path", found.Text}};
    if (std::u16string wide; !Utf8ToUtf16(found.Text, wide)) {
        record["path_hex"] = Hex(reinterpret_cast<const std::uint8_t*>(found.Text.data()), found.Text.size());
    }
    if (found.Path.is_relative()) {
        // An undo run from another folder still finds this file.
        std::error_code error;
        const std::string folder = PathText(std::filesystem::current_path(error));
        if (!error) {
            record["folder"] = folder;
            if (std::u16string wide; !Utf8ToUtf16(folder, wide)) {
                record["folder_hex"] = Hex(reinterpret_cast<const std::uint8_t*>(folder.data()), folder.size());
            }
        }
    }
    record["identity"] =
        now.Identity ? Json{{"volume", now.Identity->Volume}, {"index", now.Identity->Index}} : Json();
    Json written = Json::array();
    for (const ByteRun& run : runs) {
        written.push_back(Json{{"offset", run.Offset},
                               {"old", Hex(HeaderBytes(now.Header) + run.Offset, run.Length)},
                               {"new", Hex(HeaderBytes(after) + run.Offset, run.Length)}});
    }
    record["runs"] = written;
    return log.Error.empty() && Append(log, record.dump(-1, ' ', false, Json::error_handler_t::replace), durable);
}

void LogOutcome(WriteLog& log, const PatchOutcome& outcome) {
    Append(log, JsonPatch(outcome), false);
}

namespace {

// A last line cut short as it was written.
constexpr const char* kCutShort = "cut short";

// One line of a log, number, whole where a line end follows it: an intent
// taken into writes, an outcome passed over, or why the log is none of ours.
std::string ReadLogLine(std::string line, std::size_t number, bool whole, std::vector<LoggedWrite>& writes) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    const std::string where = "line " + std::to_string(number) + ": ";
    const Json record = Json::parse(line, nullptr, false);
    if (record.is_discarded() || !record.is_object() || !record.contains("type") || !record["type"].is_string()) {
        if (!whole) {
            return kCutShort;  // a last line cut short as it was written: its file was never written
        }
        return where + "not a line of a kalimber log";
    }
    if (record["type"] == "patch") {
        return "";  // an outcome: the intent before it says what to undo
    }
    if (record["type"] != "intent" || !record.contains("path") || !record["path"].is_string() ||
        !record.contains("runs") || !record["runs"].is_array() || record["runs"].empty()) {
        return where + "not a line of a kalimber log";
    }
    LoggedWrite write;
    write.Text = record["path"].get<std::string>();
    std::string name = write.Text;
    if (record.contains("path_hex")) {
        std::vector<std::uint8_t> raw;
        if (!record["path_hex"].is_string() || !FromHex(record["path_hex"].get<std::string>(), raw)) {
            return where + "path_hex is not hex";
        }
        name.assign(raw.begin(), raw.end());
    }
    write.Path = PathFromText(name);
    if (record.contains("identity") && record["identity"].is_object()) {
        const Json& identity = record["identity"];
        if (!identity.contains("volume") || !identity["volume"].is_number_unsigned() ||
            !identity.contains("index") || !identity["index"].is_number_unsigned()) {
            return where + "an identity that is not a volume and an index";
        }
        write.Identity = FileIdentity{identity["volume"].get<std::uint64_t>(), identity["index"].get<std::uint64_t>()};
    }
    if (write.Path.is_relative() && record.contains("folder")) {
        if (!record["folder"].is_string()) {
            return where + "a folder that is not text";
        }
        std::string folder = record["folder"].get<std::string>();
        if (record.contains("folder_hex")) {
            std::vector<std::uint8_t> raw;
            if (!record["folder_hex"].is_string() || !FromHex(record["folder_hex"].get<std::string>(), raw)) {
                return where + "folder_hex is not hex";
            }
            folder.assign(raw.begin(), raw.end());
        }
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        const std::filesystem::path there = PathFromText(folder);
        if (error || here != there) {
            write.Path = there / write.Path;  // the run was elsewhere: the file is where it was
            write.Text = PathText(write.Path);
        }
    }
    for (const Json& run : record["runs"]) {
        LoggedRun logged;
        if (!run.is_object() || !run.contains("offset") || !run["offset"].is_number_unsigned() ||
            !run.contains("old") || !run["old"].is_string() || !run.contains("new") || !run["new"].is_string()) {
            return where + "a run is not an offset with old and new bytes";
        }
        const std::uint64_t offset = run["offset"].get<std::uint64_t>();
        if (offset >= HeaderSize) {
            return where + "an offset outside 0..315";
        }
        logged.Offset = static_cast<std::size_t>(offset);
        if (!FromHex(run["old"].get<std::string>(), logged.Old) || !FromHex(run["new"].get<std::string>(), logged.New)) {
            return where + "old or new bytes are not hex";
        }
        if (logged.Old.empty() || logged.Old.size() != logged.New.size() ||
            !Writable(logged.Offset, logged.Old.size())) {
            return where + "old and new bytes of the wrong length, or outside the fields the tool writes";
        }
        write.Runs.push_back(std::move(logged));
    }
    writes.push_back(std::move(write));
    return "";
}

}  // namespace

namespace {

// The longest line a log may hold: an intent of a path of some thousands of
// bytes in hex, many times over.
constexpr std::size_t kLongestLine = 1 << 20;

}  // namespace

// Reads LOG a line at a time, so that its size costs no more memory than its
// intents, and a line past any a log holds ends the read.
std::string ReadLog(const std::string& text, std::vector<LoggedWrite>& writes) {
    std::FILE* file = OpenPath(PathFromText(text), "rb");
    if (file == nullptr) {
        return std::strerror(errno);
    }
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
                why = ReadLogLine(std::move(line), ++number, newline != nullptr, writes);
                line.clear();
            }
        }
    }
    std::fclose(file);
    return why == kCutShort ? "" : why;
}

}  // namespace kalimber
