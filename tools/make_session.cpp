// Writes the example session's 30 recordings (make_session <folder>), the
// crowded minute (--crowded) for kalimber --svg to draw, or a night of real
// signals (--signals) for kalimber --waterfall.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/example_session.h"
#include "tools/signal_session.h"

int main(int argc, char** argv) {
    const bool crowded = argc == 3 && std::string(argv[1]) == "--crowded";
    const bool signals = argc == 3 && std::string(argv[1]) == "--signals";
    // An option it does not know is no folder to fill (make_session --help).
    if ((argc != 2 && !crowded && !signals) || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: make_session [--crowded | --signals] <folder>\n");
        return 2;
    }
    const char* folder = argv[argc - 1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const bool written = crowded   ? kalimber::sample::WriteCrowdedSession(folder)
                         : signals ? kalimber::sample::WriteSignalSession(folder)
                                   : kalimber::sample::WriteExampleSession(folder);
    if (error || !written) {
        std::fprintf(stderr, "make_session: cannot write the session into %s\n", folder);
        return 1;
    }
    return 0;
}
