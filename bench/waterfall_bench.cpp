// The waterfall's benchmark: 1 GiB of 16-bit I/Q in four files, timed as plain
// reading, as the C floor (waterfall_floor) and as kalimber --waterfall, each
// the best of a few runs; prints GB/s and the tool's ratio to the floor.
// Usage: waterfall_bench [--runs N] [--folder DIR]
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_kit.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Four files of 256 MiB of samples make 1 GiB in all.
constexpr int kFiles = 4;
constexpr std::uint64_t kFileBytes = std::uint64_t{256} << 20;  // of samples, each
constexpr std::uint32_t kRate = 2000000;
constexpr int kFft = 512;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The read stops at the first short read, which comes at each file's end because its header makes
// the size no multiple of 1 MiB; the bytes are discarded and only the time is kept.
double ReadAll(const std::vector<std::string>& paths) {
    std::vector<char> buffer(1 << 20);
    const Clock::time_point start = Clock::now();
    for (const std::string& path : paths) {
        std::FILE* in = std::fopen(path.c_str(), "rb");
        while (std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size()) {
        }
        std::fclose(in);
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    fs::path folder = fs::temp_directory_path() / "kalimber-waterfall-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            folder = argv[i + 1];
        }
    }
    // The prefix "w" keeps these files apart from other sessions, and files left from an earlier
    // run are reused.
    const std::vector<std::string> paths = kalimber::bench::MakeIqSession(folder, kFiles, kFileBytes, kRate, "w");
    // hardware_concurrency may return 0 when the count is unknown; at least one thread is used.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> floor = {KALIMBER_WATERFALL_FLOOR, std::to_string(kFft), std::to_string(threads)};
    floor.insert(floor.end(), paths.begin(), paths.end());
    // The tool is given the folder and finds the files itself; the floor is given them one by one.
    const std::vector<std::string> tool = {KALIMBER_TOOL, "-q", "--waterfall", "--fft", std::to_string(kFft),
                                           folder.string()};
    // Each time starts high so that the first run sets the minimum.
    double read = 1e9, floorTime = 1e9, toolTime = 1e9;
    // A first read, not timed, so that all three measurements find the files cached alike.
    ReadAll(paths);  // into the page cache for all three
    for (int r = 0; r < runs; ++r) {
        read = std::min(read, ReadAll(paths));
        floorTime = std::min(floorTime, kalimber::bench::TimeRun(floor));
        toolTime = std::min(toolTime, kalimber::bench::TimeRun(tool));
    }
    // 4 × 268435456 bytes = 1.07 GB in decimal gigabytes, the unit all the rates use.
    const double gb = static_cast<double>(kFiles * kFileBytes) / 1e9;
    std::printf("waterfall: %.2f GB of 16-bit I/Q in %d files, FFT %d, %u threads, best of %d\n", gb, kFiles, kFft,
                threads, runs);
    std::printf("%-28s %8.2f GB/s\n", "plain reading", gb / read);
    std::printf("%-28s %8.2f GB/s\n", "C floor (waterfall_floor)", gb / floorTime);
    std::printf("%-28s %8.2f GB/s\n", "kalimber --waterfall", gb / toolTime);
    std::printf("%-28s %8.3f   (target: at most 1.25)\n", "kalimber / floor", toolTime / floorTime);
    // The shell's command -v exits with 0 only when sox is on the PATH.
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        // sox reads only the first file, and once rather than the best of runs.
        const double sox = kalimber::bench::TimeRun({"/bin/sh", "-c", "sox '" + paths[0] + "' -n spectrogram -o /dev/null"});
        std::printf("%-28s %8.2f GB/s   (one file, for reference)\n", "sox spectrogram",
                    static_cast<double>(kFileBytes) / 1e9 / sox);
    } else {
        std::printf("%-28s not installed\n", "sox spectrogram");
    }
    return 0;
}
