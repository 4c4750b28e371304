// The Windows side of a new file: a hidden temporary name that is deleted
// when its handle closes, until it is whole; then MoveFileExW.
#include "platform/new_file.h"

#include <algorithm>
#include <vector>

#include <windows.h>

namespace kalimber {
namespace {

// Builds a new file on Windows under a hidden temporary name beside its target, marked for
// deletion when its handle closes, so an interrupted run leaves nothing behind. BeginNewFile
// creates the temporary and stores its handle in the NewFile. WriteNewFile, ReadNewFile and
// CopyIntoNewFile then work at explicit offsets through that handle. NameNewFile sets the final
// size, lifts the deletion mark and moves the temporary onto the path, while DropNewFile abandons
// it. Source files are opened for reading with an identity and size check, and every failure is
// reported as the system's message text through Fail.
HANDLE Handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Turns a Windows error code into its system message, trims trailing line ends and full stops, and
// falls back to "Windows error N" when the system has no text; it always returns false so callers
// can return it directly.
bool Fail(std::string& error, DWORD code) {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    std::string message = text;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    error = message.empty() ? "Windows error " + std::to_string(code) : message;
    return false;
}

// Whether the file goes when its handle closes.
bool DeleteOnClose(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Writes all length bytes at offset through positioned OVERLAPPED writes of at most 16 MiB each,
// so each step fits a DWORD: 40 MiB goes as 16, 16 and 8 MiB. A write that reports zero bytes
// counts as a failure, so the loop cannot spin.
bool WriteAt(HANDLE file, std::int64_t offset, const char* bytes, std::size_t length, std::string& error) {
    while (length > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 24));
        DWORD wrote = 0;
        if (!WriteFile(file, bytes, step, &wrote, &at) || wrote == 0) {
            return Fail(error, GetLastError());
        }
        bytes += wrote;
        length -= wrote;
        offset += wrote;
    }
    return true;
}

}  // namespace

void SweepStaleTemporaries(const std::filesystem::path&) {
    // A killed run's file was marked delete-on-close: Windows removed it.
}

bool BeginNewFile(const std::filesystem::path& path, NewFile& file, std::string& error) {
    file = NewFile{};
    file.Path = path;
    // Tries up to 100 names of the form .name.PID-attempt.tmp. CREATE_NEW never opens an existing
    // file, so only ERROR_FILE_EXISTS moves on to the next attempt; any other failure ends the
    // loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        file.Temporary = path.parent_path() / (L"." + path.filename().wstring() + L"." +
                                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                                               std::to_wstring(attempt) + L".tmp");
        // Share mode 0 keeps other opens out while the file is built, and DELETE access is needed
        // to set the deletion mark.
        const HANDLE made = CreateFileW(file.Temporary.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (made != INVALID_HANDLE_VALUE) {
            file.Handle = reinterpret_cast<std::intptr_t>(made);
            DeleteOnClose(made, true);  // a killed run leaves nothing
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            // The code is read before anything else runs, so the error reported is the one from
            // CreateFileW.
            const DWORD why = GetLastError();
            file.Temporary.clear();
            return Fail(error, why);
        }
    }
    // All 100 names were taken, so the failure is reported as the file-exists error.
    file.Temporary.clear();
    return Fail(error, ERROR_FILE_EXISTS);
}

bool WriteNewFile(NewFile& file, std::int64_t offset, const void* bytes, std::size_t length, std::string& error) {
    return WriteAt(Handle(file.Handle), offset, static_cast<const char*>(bytes), length, error);
}

namespace {

// Reads exactly length bytes at offset in steps of at most 16 MiB. A read that returns zero bytes
// without an error means the file ended early, and it is reported as ERROR_HANDLE_EOF rather than
// as success.
bool ReadAt(HANDLE file, std::int64_t offset, void* bytes, std::size_t length, std::string& error) {
    char* at = static_cast<char*>(bytes);
    while (length > 0) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
        where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
        const DWORD step = static_cast<DWORD>(std::min<std::size_t>(length, 1u << 24));
        DWORD got = 0;
        if (!ReadFile(file, at, step, &got, &where) || got == 0) {
            return Fail(error, got == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_HANDLE_EOF : GetLastError());
        }
        at += got;
        length -= got;
        offset += got;
    }
    return true;
}

}  // namespace

bool ReadNewFile(NewFile& file, std::int64_t offset, void* bytes, std::size_t length, std::string& error) {
    return ReadAt(Handle(file.Handle), offset, bytes, length, error);
}

bool ReadSourceFile(const SourceFile& source, std::int64_t offset, void* bytes, std::size_t length, std::string& error) {
    return ReadAt(Handle(source.Handle), offset, bytes, length, error);
}

// Copies through one buffer of at most 1 MiB, sized down for short copies: a 4 KiB copy allocates
// 4 KiB. With length 0 the buffer is empty, the loop is skipped and the call returns true. Each
// chunk read is written whole before the next read.
bool CopyIntoNewFile(NewFile& file, std::int64_t offset, const SourceFile& source, std::int64_t sourceOffset,
                     std::int64_t length, std::string& error) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)));
    while (length > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(sourceOffset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(sourceOffset) >> 32);
        const DWORD step = static_cast<DWORD>(std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size())));
        DWORD got = 0;
        if (!ReadFile(Handle(source.Handle), buffer.data(), step, &got, &at) || got == 0) {
            return Fail(error, got == 0 && GetLastError() == ERROR_SUCCESS ? ERROR_HANDLE_EOF : GetLastError());
        }
        if (!WriteAt(Handle(file.Handle), offset, buffer.data(), got, error)) {
            return false;
        }
        sourceOffset += got;
        offset += got;
        length -= got;
    }
    return true;
}

// The order of steps matters. The size is set and the data flushed while the handle is open, and
// the deletion mark is lifted before the handle closes, because closing a marked handle would
// delete the finished file.
bool NameNewFile(NewFile& file, std::int64_t size, bool replace, std::string& error) {
    const HANDLE handle = Handle(file.Handle);
    FILE_END_OF_FILE_INFO end{};
    // Setting the end of file makes the file exactly size bytes, whatever the writes reached.
    end.EndOfFile.QuadPart = size;
    if (!SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end) || !FlushFileBuffers(handle) ||
        !DeleteOnClose(handle, false)) {
        return Fail(error, GetLastError());
    }
    CloseHandle(handle);
    file.Handle = -1;
    file.Size = size;
    // Write-through makes the move complete on disk before it returns. An existing file at the
    // path is replaced only when replace is set.
    if (!MoveFileExW(file.Temporary.c_str(), file.Path.c_str(),
                     MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
        // The temporary is no longer marked, so it must be deleted by name; the move's error is
        // kept first because DeleteFileW can change the last error.
        const DWORD why = GetLastError();
        DeleteFileW(file.Temporary.c_str());
        file.Temporary.clear();
        return Fail(error, why);
    }
    file.Temporary.clear();
    return true;
}

// With the handle still open, closing it deletes the temporary through its mark; once the handle
// is gone, the name is deleted directly. Both fields are reset, so a second call does nothing.
void DropNewFile(NewFile& file) {
    if (file.Handle != -1) {
        CloseHandle(Handle(file.Handle));  // deleted as it closes
        file.Handle = -1;
    }
    if (!file.Temporary.empty()) {
        DeleteFileW(file.Temporary.c_str());
        file.Temporary.clear();
    }
}

// Opens the file for sequential reading while others may still read, write or delete it. An
// identity given by the caller that differs in volume serial or file index gives
// SourceChanged(-1). A file smaller than bytes gives SourceChanged(size). The handle is kept only
// when both checks pass, and error is cleared on success.
bool OpenSourceFile(const std::filesystem::path& path, SourceFile& source, std::string& error,
                    const std::optional<FileIdentity>& identity, std::int64_t bytes) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return Fail(error, GetLastError());
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(file, &information) == 0) {
        const DWORD why = GetLastError();
        CloseHandle(file);
        return Fail(error, why);
    }
    const FileIdentity now{information.dwVolumeSerialNumber,
                           (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    const std::int64_t size = static_cast<std::int64_t>((static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) |
                                                        information.nFileSizeLow);
    error = identity && now != *identity ? SourceChanged(-1) : size < bytes ? SourceChanged(size) : "";
    if (!error.empty()) {
        CloseHandle(file);
        return false;
    }
    source.Handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

void CloseSourceFile(SourceFile& source) {
    if (source.Handle != -1) {
        CloseHandle(Handle(source.Handle));
        source.Handle = -1;
    }
}

// Free space available to this caller in the folder, using the current folder when the path is
// empty. The value is clamped to INT64_MAX to fit the signed result, and on failure bytes is left
// unchanged.
bool FreeBytesIn(const std::filesystem::path& folder, std::int64_t& bytes) {
    ULARGE_INTEGER available{};
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(L".") : folder;
    if (!GetDiskFreeSpaceExW(where.c_str(), &available, nullptr, nullptr)) {
        return false;
    }
    bytes = available.QuadPart > static_cast<ULONGLONG>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(available.QuadPart);
    return true;
}

}  // namespace kalimber
