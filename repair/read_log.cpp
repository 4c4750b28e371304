// The strict reading of a write log: intents taken in order, a cut-off line
// passed over by its number, and a corrupt one refused where it could hide a write.
#include "repair/read_log.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "repair/log_line.h"

namespace kalimber {
namespace {

// The longest line a log may hold: an intent of a path of some thousands of
// bytes in hex, many times over.
constexpr std::size_t kLongestLine = 1 << 20;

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
