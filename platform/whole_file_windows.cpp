// The Windows side of a whole file: a temporary name, FlushFileBuffers and
// MoveFileExW; and the SHA-512 of CNG (bcrypt), which every Windows has.
#include "platform/whole_file.h"

#include <cerrno>
#include <cstdint>
#include <string>

#include <windows.h>
#include <bcrypt.h>

namespace kalimber {
namespace {

// Maps a Win32 error code to the errno value that callers test; every code not listed becomes EIO.
int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_WRITE_PROTECT: return EACCES;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        default: return EIO;
    }
}

// Lets a failing path set errno and return false in one statement.
bool Fail(DWORD error) {
    errno = ErrnoOf(error);
    return false;
}

}  // namespace

bool PutWholeFile(const std::filesystem::path& path, std::string_view bytes, bool replace) {
    const std::filesystem::path folder = path.parent_path();
    std::filesystem::path temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        // The temporary is ".name.PID-N.tmp" beside the target, for N from 0 to 99; CREATE_NEW
        // fails with ERROR_FILE_EXISTS when the name is taken, and the next N is tried, while any
        // other failure ends the call at once.
        temporary = folder / (L"." + path.filename().wstring() + L"." + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(attempt) + L".tmp");
        // Share mode 0: no other handle can open the temporary while it is being written.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return Fail(GetLastError());
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        // All 100 names were taken: the result is EEXIST.
        return Fail(ERROR_FILE_EXISTS);
    }
    bool done = true;
    while (done && !bytes.empty()) {
        DWORD wrote = 0;
        // At most 1 MiB per WriteFile call; a call that writes nothing stops the loop as a
        // failure.
        const DWORD part = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<DWORD>(bytes.size());
        done = WriteFile(file, bytes.data(), part, &wrote, nullptr) != 0 && wrote > 0;
        bytes.remove_prefix(wrote);
    }
    // The data reaches the disk before the name can point at it.
    done = done && FlushFileBuffers(file) != 0;
    // The error is read before CloseHandle can overwrite it.
    DWORD error = done ? 0 : GetLastError();
    CloseHandle(file);
    if (done) {
        // Without MOVEFILE_REPLACE_EXISTING a file that is there stays.
        done = MoveFileExW(temporary.c_str(), path.c_str(),
                           MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0)) != 0;
        error = done ? 0 : GetLastError();
    }
    if (!done) {
        DeleteFileW(temporary.c_str());
        // A failure with no recorded code, such as a write that put zero bytes, is reported as
        // ERROR_WRITE_FAULT, that is EIO.
        return Fail(error == 0 ? ERROR_WRITE_FAULT : error);
    }
    return true;
}

bool ReadSmallFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes, std::string& error) {
    // Sharing read, write and delete lets the file be read while another process holds it open;
    // the message for a missing file reads as strerror would.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD why = GetLastError();
        errno = ErrnoOf(why);
        error = why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? "No such file or directory"
                                                                            : "cannot be opened";
        return false;
    }
    LARGE_INTEGER size{};
    // FILE_TYPE_DISK refuses pipes and devices; GetFileAttributesW returning
    // INVALID_FILE_ATTRIBUTES has the directory bit set, so a failed query is refused too.
    if (GetFileType(file) != FILE_TYPE_DISK || GetFileSizeEx(file, &size) == 0 ||
        (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(file);
        error = "not a regular file";
        errno = EINVAL;
        return false;
    }
    if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
        CloseHandle(file);
        error = "larger than " + std::to_string(limit) + " bytes";
        errno = EFBIG;
        return false;
    }
    bytes.assign(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // One ReadFile call for the whole size; a shorter read keeps only the bytes that arrived.
    const bool read = bytes.empty() || ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != 0;
    CloseHandle(file);
    bytes.resize(read ? got : 0);
    return true;
}

std::string Sha512Hex(std::string_view bytes) {
    std::uint8_t digest[64] = {};
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    // A CNG status of zero or more is success; each step runs only when the one before succeeded,
    // and the data goes in 1 MiB parts so each length fits a ULONG.
    bool done = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA512_ALGORITHM, nullptr, 0) >= 0 &&
                BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) >= 0;
    while (done && !bytes.empty()) {
        const ULONG part = bytes.size() > 1u << 20 ? 1u << 20 : static_cast<ULONG>(bytes.size());
        done = BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())), part, 0) >= 0;
        bytes.remove_prefix(part);
    }
    done = done && BCryptFinishHash(hash, digest, sizeof digest, 0) >= 0;
    // The handles are released whichever step failed, in the reverse order of their creation.
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    if (algorithm != nullptr) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
    }
    if (!done) {
        return "";  // no provider: the caller says so
    }
    // 64 digest bytes become 128 hexadecimal digits.
    return LowerHex(digest, sizeof digest);
}

}  // namespace kalimber
