// The hidden temporaries that a killed run left beside a new file's name,
// where the system gave it no unnamed file: removed once their run is gone.
#include "platform/new_file.h"

#include <cerrno>
#include <string>
#include <vector>

#include <signal.h>
#include <unistd.h>

namespace kalimber {

void SweepStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = "." + path.filename().string() + ".";
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0) {
            continue;
        }
        // PID-N between them, both whole numbers.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        const std::size_t dash = middle.find('-');
        if (dash == 0 || dash == std::string::npos || dash > 9 || dash + 1 == middle.size() ||
            middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos) {
            continue;
        }
        const pid_t pid = static_cast<pid_t>(std::stol(middle.substr(0, dash)));
        if (pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH) {
            stale.push_back(entry->path());
        }
    }
    for (const std::filesystem::path& file : stale) {
        unlink(file.c_str());
    }
}

}  // namespace kalimber
