// A stand-in for fsync that fails with EIO, preloaded into the real binary so
// that a process test sees a device refuse the sync. KALIMBER_FSYNC_FAILS_AT
// picks the one call that fails (1 is the first); unset or empty, every call does.
// KALIMBER_FSYNC_SLOW_MS instead makes every call that long and lets it pass,
// so that a test can interrupt a run while it syncs.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" int fsync(int fd) {
    static long calls = 0;
    if (const char* slow = std::getenv("KALIMBER_FSYNC_SLOW_MS"); slow != nullptr && *slow != '\0') {
        const long ms = std::atol(slow);
        timespec wait{ms / 1000, (ms % 1000) * 1000000};
        while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
        return fdatasync(fd);
    }
    const char* at = std::getenv("KALIMBER_FSYNC_FAILS_AT");
    ++calls;
    if (at != nullptr && *at != '\0' && std::atol(at) != calls) {
        return fdatasync(fd);  // the data reaches the device as a real sync would
    }
    errno = EIO;
    return -1;
}
