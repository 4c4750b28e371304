// A stand-in for write that kills its process with SIGKILL right after its
// Nth write to a file whose name ends in .log (KALIMBER_KILL_AFTER is N),
// preloaded into the real binary: a run killed at a record boundary of its log.
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" ssize_t write(int fd, const void* bytes, size_t length) {
    const auto written = static_cast<ssize_t>(syscall(SYS_write, fd, bytes, length));
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char name[4096];
    const ssize_t size = readlink(link, name, sizeof name);
    static long records = 0;
    const char* after = std::getenv("KALIMBER_KILL_AFTER");
    if (written > 0 && size > 4 && std::memcmp(name + size - 4, ".log", 4) == 0 && after != nullptr &&
        ++records == std::atol(after)) {
        std::raise(SIGKILL);
    }
    return written;
}
