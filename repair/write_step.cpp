// The write of one file's changed fields: a write a run of adjacent bytes,
// undone where one falls short, then a sync and a read back.
#include "repair/write_step.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "header/print.h"
#include "platform/platform.h"
#include "session/field_values.h"

namespace kalimber {
namespace {

// Writes the runs of image; false (errno set) at the first that fails or falls short.
bool WriteRuns(std::FILE* recording, const RecordingHeader& image, const std::vector<ByteRun>& runs) {
    for (const ByteRun& run : runs) {
        if (!SeekFile(recording, static_cast<std::int64_t>(run.Offset), SEEK_SET) ||
            g_Platform.WriteBytes(HeaderBytes(image) + run.Offset, run.Length, recording) != run.Length) {
            return false;
        }
    }
    return std::fflush(recording) == 0;
}

// The header as the file holds it now, read afresh over the loaded image
// (bytes past the file's end stay as they were); false with the reason
// where it cannot be read.
bool ReadBack(std::FILE* recording, RecordingHeader& header, std::int64_t size, std::string& reason) {
    const std::size_t length = static_cast<std::size_t>(std::min<std::int64_t>(size, HeaderSize));
    errno = 0;
    if (!SeekFile(recording, 0, SEEK_SET) || std::fread(HeaderBytes(header), 1, length, recording) != length) {
        reason = SystemReason();
        return false;
    }
    return true;
}

// "CenterFreq 7100000, Bandwidth 150000": the fields a record holds, as the file holds them.
std::string Held(const RecordingHeader& header, const std::vector<const FieldRow*>& fields) {
    std::string text;
    for (const FieldRow* row : fields) {
        text += text.empty() ? "" : ", ";
        text += FieldName(*row);
        text += ' ';
        text += ShownValue(header, *row);
    }
    return text;
}

}  // namespace

// The fields whose bytes change, as runs of adjacent bytes.
std::vector<ByteRun> ChangedRuns(const RecordingHeader& before, const RecordingHeader& after,
                                 const std::vector<const FieldRow*>& fields) {
    std::vector<ByteRun> runs;
    for (const FieldRow* row : fields) {
        if (std::memcmp(HeaderBytes(before) + row->Offset, HeaderBytes(after) + row->Offset, row->Width) == 0) {
            continue;
        }
        if (!runs.empty() && runs.back().Offset + runs.back().Length == row->Offset) {
            runs.back().Length += row->Width;
        } else {
            runs.push_back({row->Offset, row->Width});
        }
    }
    return runs;
}

std::string SystemReason() {
    return errno != 0 ? std::strerror(errno) : "the system gave no reason";
}

// Writes the new fields and checks them as read back. A write that fails or
// falls short is undone: the old bytes are written back and synced, and the
// header read back tells what the file now holds.
Written WriteEdit(std::FILE* recording, const Recording& now, const RecordingHeader& after,
                  const std::vector<ByteRun>& runs, const std::vector<const FieldRow*>& shown) {
    errno = 0;
    if (!WriteRuns(recording, after, runs)) {
        std::string error = SystemReason();
        WriteRuns(recording, now.Header, runs);
        g_Platform.SyncFile(recording);
        RecordingHeader held = now.Header;
        std::string reason;
        if (!ReadBack(recording, held, now.Size, reason)) {
            return {error + "; the file could not be read back: " + reason, std::nullopt};
        }
        error += "; the file holds " + Held(held, shown);
        return {error, held};
    }
    errno = 0;
    std::string error;
    if (!g_Platform.SyncFile(recording)) {
        error = "sync: " + SystemReason();
    }
    // What the file holds now, whatever the sync said: the record never
    // claims more than was read back.
    RecordingHeader held = now.Header;
    std::string reason;
    if (!ReadBack(recording, held, now.Size, reason)) {
        return {error.empty() ? "the header could not be read back: " + reason : error, std::nullopt};
    }
    if (error.empty() && std::any_of(runs.begin(), runs.end(), [&](const ByteRun& run) {
            return std::memcmp(HeaderBytes(held) + run.Offset, HeaderBytes(after) + run.Offset, run.Length) != 0;
        })) {
        error = "the header read back does not hold the new values";
    }
    return {error, held};
}

}  // namespace kalimber
