// The POSIX side of a whole file: a temporary name, fsync, link or rename; and
// the SHA-512 of nettle.
#include "platform/whole_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nettle/sha2.h>

namespace kalimber {
namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t wrote = write(fd, bytes.data(), bytes.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            errno = wrote == 0 ? EIO : errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

// The folder's entry is synced too, so that the new name outlives a power cut.
void SyncFolder(const std::filesystem::path& folder) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace

bool PutWholeFile(const std::filesystem::path& path, std::string_view bytes, bool replace) {
    const std::filesystem::path folder = path.parent_path();
    std::filesystem::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder / ("." + path.filename().string() + "." + std::to_string(getpid()) + "-" +
                              std::to_string(attempt) + ".tmp");
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (fd < 0) {
        return false;
    }
    bool done = WriteAll(fd, bytes) && fsync(fd) == 0;
    int error = errno;
    done = close(fd) == 0 && done;
    error = done ? 0 : (error != 0 ? error : errno);
    if (done && replace) {
        done = rename(temporary.c_str(), path.c_str()) == 0;
        error = errno;
    } else if (done) {
        // A link never replaces: a file that appeared meanwhile stays. A
        // file system without links (FAT) is looked at once more instead.
        done = link(temporary.c_str(), path.c_str()) == 0;
        error = errno;
        if (!done && error != EEXIST) {
            struct stat there {};
            if (lstat(path.c_str(), &there) == 0) {
                error = EEXIST;
            } else {
                done = rename(temporary.c_str(), path.c_str()) == 0;
                error = errno;
            }
        }
    }
    unlink(temporary.c_str());  // after a rename, already gone
    if (done) {
        SyncFolder(folder);
        return true;
    }
    errno = error;
    return false;
}

bool ReadSmallFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        error = std::strerror(why);
        errno = why;
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        error = "not a regular file";
        errno = EINVAL;
        return false;
    }
    if (static_cast<std::uint64_t>(status.st_size) > limit) {
        close(fd);
        error = "larger than " + std::to_string(limit) + " bytes";
        errno = EFBIG;
        return false;
    }
    bytes.assign(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    close(fd);
    bytes.resize(got);  // a file that shrank as it was read is taken as it was read
    return true;
}

std::string Sha512Hex(std::string_view bytes) {
    sha512_ctx context;
    sha512_init(&context);
    sha512_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
    std::uint8_t digest[SHA512_DIGEST_SIZE];
    sha512_digest(&context, sizeof digest, digest);
    return LowerHex(digest, sizeof digest);
}

}  // namespace kalimber
