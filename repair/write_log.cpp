// The write log in JSON Lines: intents synced before their files are
// written, each record one locked write, outcomes after.
#include "repair/write_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "repair/patch_json.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "platform/unicode.h"

namespace kalimber {
namespace {

using Json = nlohmann::ordered_json;

std::string Hex(const std::uint8_t* bytes, std::size_t length) {
    return LowerHex(bytes, length);
}

// One record, one locked write: runs sharing the log never split each other's lines.
bool Append(WriteLog& log, const std::string& line, bool durable) {
    errno = 0;
    if (!AppendRecord(log.File, line + "\n") || (durable && !g_Platform.SyncFile(log.File))) {
        log.Error = log.Text + ": " + (errno != 0 ? std::strerror(errno) : "the system gave no reason");
        return false;
    }
    return true;
}

}  // namespace

bool OpenLog(const std::string& text, WriteLog& log) {
    log.Text = text;
    // Read too: the last byte tells a cut-off record. Never waiting on a FIFO
    // put in the log's place since the options were checked.
    std::string error;
    log.File = OpenLogFile(PathFromText(text), error);
    if (log.File == nullptr) {
        log.Error = text + ": " + error;
        return false;
    }
    // A slip such as --log rec.wav must not append to a recording: a file
    // already there is a log only where it starts as one.
    const int first = SeekFile(log.File, 0, SEEK_SET) ? std::fgetc(log.File) : EOF;
    if (first != EOF && first != '{') {
        std::fclose(log.File);
        log.File = nullptr;
        log.Error = text + ": not a log of this tool (it does not start with a JSON line)";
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
    // The name's exact bytes, whatever the text shown for it (an undo shows
    // a name from its log).
    const std::string name = PathText(found.Path);
    Json record{{"type", "intent"}, {"path", name}};
    if (std::u16string wide; !Utf8ToUtf16(name, wide)) {
        record["path_hex"] = Hex(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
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

}  // namespace kalimber
