// The Windows side of a file's identity and modification time: the volume's
// serial number and the file's index, and the FILETIME of its last write.
#include "platform/platform.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <string>

#include <io.h>
#include <windows.h>

namespace kalimber {

// Opens with no access asked and with backup semantics, so a folder can be opened too; the
// identity is the volume's serial number plus the 64-bit index joined from its high and low
// halves. False when the path cannot be opened or its information is not given, and then identity
// is left as it was.
bool IdentifyPath(const std::filesystem::path& path, FileIdentity& identity) {
    // No access asked for: the file's information only, never its data.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    if (known) {
        identity.Volume = information.dwVolumeSerialNumber;
        identity.Index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    }
    return known;
}

bool IdentifyRegularFile(const std::filesystem::path& path, FileIdentity& identity) {
    std::error_code error;
    // The error_code overload turns a missing path or a failed query into false instead of an
    // exception, and a folder is refused before IdentifyPath would accept it.
    return std::filesystem::is_regular_file(path, error) && IdentifyPath(path, identity);
}

// Takes the system handle behind the stream's C runtime descriptor, and builds the same volume and
// index pair as IdentifyPath, so the two results can be compared.
bool IdentifyFile(std::FILE* file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), &information) == 0) {
        return false;
    }
    identity.Volume = information.dwVolumeSerialNumber;
    identity.Index = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return true;
}

bool AppendRecord(std::FILE* file, const std::string& record) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    OVERLAPPED whole{};
    // Locks the widest range from offset 0, so every writer that goes through AppendRecord waits
    // its turn; a lock that cannot be had is reported as EACCES.
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) == 0) {
        errno = EACCES;
        return false;
    }
    // Under the lock, the end is where this record goes.
    std::string bytes;
    LARGE_INTEGER size{};
    char last = '\n';
    DWORD got = 0;
    OVERLAPPED at{};
    // Reads the last byte, at size minus 1 (a 10-byte file is read at offset 9), and puts a
    // newline first when it is not one, so the record starts a line; an empty file, or one whose
    // size is unknown, gets none.
    if (GetFileSizeEx(handle, &size) != 0 && size.QuadPart > 0) {
        at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
        at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
        if (ReadFile(handle, &last, 1, &got, &at) != 0 && got == 1 && last != '\n') {
            bytes = "\n";
        }
    }
    bytes += record;
    LARGE_INTEGER end{};
    // The end is found again here, after the lock, since another process may have appended before
    // it was taken.
    bool good = SetFilePointerEx(handle, LARGE_INTEGER{}, &end, FILE_END) != 0;
    for (std::size_t written = 0; good && written < bytes.size();) {
        // At most 1 GiB per WriteFile call, which fits a DWORD; a write that puts no bytes counts
        // as a failure.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD put = 0;
        good = WriteFile(handle, bytes.data() + written, chunk, &put, nullptr) != 0 && put > 0;
        written += put;
    }
    // GetLastError is read before UnlockFileEx can replace it; errno is 0 on success.
    const int error = good ? 0 : (GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL ? ENOSPC : EIO);
    UnlockFileEx(handle, 0, MAXDWORD, MAXDWORD, &whole);
    errno = error;
    return good;
}

bool GetModificationTime(std::FILE* file, FileTime& time) {
    FILETIME written{};
    if (GetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), nullptr, nullptr, &written) == 0) {
        errno = EACCES;
        return false;
    }
    // Seconds keeps the whole 64-bit FILETIME count as it is, and SetModificationTime splits it
    // back the same way, so the value round-trips between the two.
    time.Seconds = static_cast<std::int64_t>((static_cast<std::uint64_t>(written.dwHighDateTime) << 32) |
                                             written.dwLowDateTime);
    time.Nanoseconds = 0;
    return true;
}

bool SetModificationTime(std::FILE* file, const FileTime& time) {
    const auto ticks = static_cast<std::uint64_t>(time.Seconds);
    // Only the last-write time is set; the nullptr arguments leave creation and access times
    // untouched.
    const FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    if (SetFileTime(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), nullptr, nullptr, &written) == 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

}  // namespace kalimber
