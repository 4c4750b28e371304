// The POSIX side of a new file: O_TMPFILE and a link where Linux has them,
// a hidden temporary name elsewhere; copy_file_range, with holes kept.
#include "platform/new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace kalimber {
namespace {

// Returns false with the system's text for number as error, and puts number back in errno, so that
// a caller reading errno after the failure sees the same cause the text names.
bool Fail(std::string& error, int number) {
    error = std::strerror(number);
    errno = number;
    return false;
}

int Fd(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// pwrite may write fewer bytes than asked, so this loops until all are written and retries on
// EINTR; a write of zero bytes is reported as EIO so the loop cannot spin without progress.
bool WriteAllAt(int fd, const char* bytes, std::size_t length, std::int64_t offset, std::string& error) {
    while (length > 0) {
        const ssize_t wrote = pwrite(fd, bytes, length, static_cast<off_t>(offset));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return Fail(error, wrote == 0 ? EIO : errno);
        }
        bytes += wrote;
        length -= static_cast<std::size_t>(wrote);
        offset += wrote;
    }
    return true;
}

// Bytes that hold data, copied by the system where it can, else read and written.
bool CopyData(int out, std::int64_t offset, int in, std::int64_t from, std::int64_t length, std::string& error) {
#if defined(__linux__)
    // Copies in steps of at most 1 GiB with explicit offsets, so the descriptors' own positions
    // are never moved.
    while (length > 0) {
        off_t inAt = static_cast<off_t>(from);
        off_t outAt = static_cast<off_t>(offset);
        const std::size_t step = static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 30));
        const ssize_t moved = copy_file_range(in, &inAt, out, &outAt, step, 0);
        if (moved < 0 && errno == EINTR) {
            continue;
        }
        if (moved <= 0) {
            // These results mean the system cannot copy between these two files, so whatever is
            // left falls through to the read-and-write loop below; a zero result goes there too,
            // and that loop reports a source that ended early.
            if (moved == 0 || errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EPERM) {
                break;  // the rest the long way
            }
            return Fail(error, errno);
        }
        from += moved;
        offset += moved;
        length -= moved;
    }
#endif
    // The buffer is at most 1 MiB and no larger than what is left; if the system copied
    // everything, it is empty and the loop does not run.
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::int64_t>(length, 1 << 20)));
    while (length > 0) {
        const std::size_t step = static_cast<std::size_t>(std::min<std::int64_t>(length, static_cast<std::int64_t>(buffer.size())));
        const ssize_t got = pread(in, buffer.data(), step, static_cast<off_t>(from));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // pread returns 0 only at end of file, so the source holds fewer bytes than were asked
        // for.
        if (got == 0) {
            error = "it ended before the cut's last block: it shrank while the cut was made";
            return false;
        }
        if (got < 0) {
            return Fail(error, errno);
        }
        if (!WriteAllAt(out, buffer.data(), static_cast<std::size_t>(got), offset, error)) {
            return false;
        }
        from += got;
        offset += got;
        length -= got;
    }
    return true;
}

void SyncFolder(const std::filesystem::path& folder) {
    // Best effort: fsync on the folder makes the new name itself durable, and a folder that cannot
    // be opened is skipped without an error.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// A link from an unnamed file (/proc/self/fd) or a temporary name; never replaces.
int LinkInto(const NewFile& file, const std::filesystem::path& to) {
    // An empty Temporary means the file came from O_TMPFILE, and linking its /proc/self/fd entry
    // with AT_SYMLINK_FOLLOW gives that unnamed file a name; either link fails with EEXIST when to
    // exists.
    if (file.Temporary.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(Fd(file.Handle));
        return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW);
    }
    return link(file.Temporary.c_str(), to.c_str());
}

bool ReadAllAt(int fd, std::int64_t offset, void* bytes, std::size_t length, std::string& error) {
    char* at = static_cast<char*>(bytes);
    while (length > 0) {
        const ssize_t got = pread(fd, at, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) {
            error = "it ended before the bytes asked for: it shrank while it was read";
            return false;
        }
        if (got < 0) {
            return Fail(error, errno);
        }
        at += got;
        length -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

}  // namespace

bool BeginNewFile(const std::filesystem::path& path, NewFile& file, std::string& error) {
    // Resets every field, so nothing from an earlier use of file carries over.
    file = NewFile{};
    file.Path = path;
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    int fd = -1;
#if defined(__linux__) && defined(O_TMPFILE)
    // An unnamed file is tried only where /proc/self/fd can be reached, because LinkInto needs it
    // to name the file. The listed errors mean no unnamed file can be made here, and the temporary
    // name below is used instead; any other error fails.
    if (access("/proc/self/fd", X_OK) == 0) {
        fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            return Fail(error, errno);
        }
    }
#endif
    if (fd < 0) {
        // The sweep runs only when a named temporary is needed, since only those can be left
        // behind.
        SweepStaleTemporaries(path);  // no unnamed file here: a killed run's names may be left
    }
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // For example, out.bin in process 4242 first tries .out.bin.4242-0.tmp. O_EXCL never opens
        // an existing file, so EEXIST moves on to the next number, for at most 100 tries.
        file.Temporary = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) + "-" +
                                               std::to_string(attempt) + ".tmp");
        fd = open(file.Temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            const int why = errno;
            file.Temporary.clear();
            return Fail(error, why);
        }
    }
    // All 100 names were taken.
    if (fd < 0) {
        file.Temporary.clear();
        return Fail(error, EEXIST);
    }
    file.Handle = fd;
    return true;
}

bool WriteNewFile(NewFile& file, std::int64_t offset, const void* bytes, std::size_t length, std::string& error) {
    return WriteAllAt(Fd(file.Handle), static_cast<const char*>(bytes), length, offset, error);
}

bool ReadNewFile(NewFile& file, std::int64_t offset, void* bytes, std::size_t length, std::string& error) {
    return ReadAllAt(Fd(file.Handle), offset, bytes, length, error);
}

bool ReadSourceFile(const SourceFile& source, std::int64_t offset, void* bytes, std::size_t length, std::string& error) {
    return ReadAllAt(Fd(source.Handle), offset, bytes, length, error);
}

bool CopyIntoNewFile(NewFile& file, std::int64_t offset, const SourceFile& source, std::int64_t sourceOffset,
                     std::int64_t length, std::string& error) {
    const int in = Fd(source.Handle);
    const std::int64_t end = sourceOffset + length;
    std::int64_t at = sourceOffset;
    while (at < end) {
        std::int64_t data = at;
        std::int64_t hole = end;
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
        // SEEK_DATA finds the first data at or after at. ENXIO means there is no more data, and
        // the size then tells a source that shrank from a trailing hole. Holes are never written,
        // so they read as zeros in the fresh file once NameNewFile sets its size.
        const off_t found = lseek(in, static_cast<off_t>(at), SEEK_DATA);
        if (found < 0 && errno == ENXIO) {
            // A hole to the end of the file, or a file that ends before it.
            struct stat status {};
            if (fstat(in, &status) == 0 && status.st_size < end) {
                error = SourceChanged(status.st_size);
                return false;
            }
            return true;
        }
        // Where SEEK_DATA fails for another reason, data stays at and hole stays end, so the whole
        // rest is copied.
        if (found >= 0) {
            data = found;
            const off_t after = lseek(in, found, SEEK_HOLE);
            hole = after >= 0 ? std::min<std::int64_t>(after, end) : end;
        }
#endif
        if (data >= end) {
            return true;
        }
        // Moves the target by the same distance: with sourceOffset 1000, offset 0 and data found
        // at 5096, the bytes go to 4096.
        if (!CopyData(Fd(file.Handle), offset + (data - sourceOffset), in, data, hole - data, error)) {
            return false;
        }
        at = hole;
    }
    return true;
}

bool NameNewFile(NewFile& file, std::int64_t size, bool replace, std::string& error) {
    const int fd = Fd(file.Handle);
    // ftruncate sets the exact size, trimming or extending with zeros. Syncing before naming means
    // the name never points at data that is not yet on disk.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fsync(fd) != 0) {
        return Fail(error, errno);
    }
    file.Size = size;
    // link never replaces, so an existing file at Path makes this fail with EEXIST.
    int result = LinkInto(file, file.Path);
    int why = errno;
    // rename swaps the new file in over the old one in a single step. The ".new" name beside it is
    // made the same way as the temporary, and it is unlinked again if the rename fails.
    if (result != 0 && why == EEXIST && replace) {
        // Named beside it first, then renamed over it in one step.
        std::filesystem::path beside;
        for (int attempt = 0; attempt < 100; ++attempt) {
            beside = file.Path.parent_path() / ("." + file.Path.filename().string() + "." + std::to_string(getpid()) +
                                                "-" + std::to_string(attempt) + ".new");
            if ((result = LinkInto(file, beside)) == 0 || errno != EEXIST) {
                break;
            }
        }
        why = errno;
        if (result == 0) {
            result = rename(beside.c_str(), file.Path.c_str());
            why = errno;
            if (result != 0) {
                unlink(beside.c_str());
            }
        }
    }
    if (result != 0) {
        return Fail(error, why);
    }
    // The named file keeps its link under Path, so DropNewFile now only closes the handle and
    // removes the temporary's second name.
    SyncFolder(file.Path.parent_path());
    DropNewFile(file);  // the temporary name, if any, and the handle
    return true;
}

void DropNewFile(NewFile& file) {
    if (file.Handle >= 0) {
        close(Fd(file.Handle));
        file.Handle = -1;
    }
    if (!file.Temporary.empty()) {
        unlink(file.Temporary.c_str());
        file.Temporary.clear();
    }
}

bool OpenSourceFile(const std::filesystem::path& path, SourceFile& source, std::string& error,
                    const std::optional<FileIdentity>& identity, std::int64_t bytes) {
    // O_NONBLOCK keeps open from waiting on a special file such as a FIFO.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return Fail(error, errno);
    }
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        const int why = errno;
        close(fd);
        return Fail(error, why);
    }
    // Device and inode identify the file. A different identity is reported before a short size,
    // and with the default bytes of 0 the size check always passes.
    const FileIdentity now{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
    error = identity && now != *identity ? SourceChanged(-1) : status.st_size < bytes ? SourceChanged(status.st_size) : "";
    if (!error.empty()) {
        close(fd);
        return false;
    }
    source.Handle = fd;
    return true;
}

void CloseSourceFile(SourceFile& source) {
    if (source.Handle >= 0) {
        close(Fd(source.Handle));
        source.Handle = -1;
    }
}

bool FreeBytesIn(const std::filesystem::path& folder, std::int64_t& bytes) {
    struct statvfs status {};
    if (statvfs(folder.empty() ? "." : folder.c_str(), &status) != 0) {
        return false;
    }
    // Blocks free to unprivileged users times the fragment size, capped at INT64_MAX.
    const unsigned long long free = static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
    bytes = free > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(free);
    return true;
}

}  // namespace kalimber
