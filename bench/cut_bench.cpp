// The cut's benchmark on a session of 16-bit I/Q at 2 MS/s in split files: a
// time cut of two whole files against cp of the same bytes, and a band cut of
// 60 s against its C floor, with its real-time factor; each the best of a few runs.
// Usage: cut_bench [--runs N] [--folder DIR]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_kit.h"
#include "cut/band_plan.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 3;
constexpr std::uint64_t kFileBytes = std::uint64_t{256} << 20;  // 33.5 s each at 2 MS/s
constexpr std::uint32_t kRate = 2000000;

// The best time of runs, or exits where every run failed.
double Best(int runs, const std::vector<std::string>& words, const fs::path& out) {
    double best = 1e9;
    for (int r = 0; r < runs; ++r) {
        fs::remove(out);
        const double seconds = kalimber::bench::TimeRun(words);
        best = seconds < 0 ? best : std::min(best, seconds);
    }
    fs::remove(out);
    if (best == 1e9) {
        std::fprintf(stderr, "cut_bench: %s failed\n", words.front().c_str());
        std::exit(1);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    fs::path folder = fs::temp_directory_path() / "kalimber-cut-bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (std::strcmp(argv[i], "--folder") == 0) {
            folder = argv[i + 1];
        }
    }
    const std::vector<std::string> paths = kalimber::bench::MakeIqSession(folder, kFiles, kFileBytes, kRate, "c");
    const fs::path out = folder / "out.wav";
    const fs::path copies = folder / "copies";
    fs::create_directories(copies);
    // The second and third files whole: files of 33554 ms from 14:03:09.045,
    // whose samples last 33553 ms by the duration rule.
    const std::string range = "2021-04-17T14:03:42.599..2021-04-17T14:04:49.706";
    const double cp = Best(runs, {"/bin/sh", "-c", "cp '" + paths[1] + "' '" + paths[2] + "' '" + copies.string() + "/'"},
                           copies / "c2.wav");
    const double cut = Best(runs, {KALIMBER_TOOL, "-q", "--cut", range, "-o", out.string(), paths[1]}, out);
    const double gb = 2.0 * static_cast<double>(kFileBytes) / 1e9;
    std::printf("cut: 16-bit I/Q at 2 MS/s, %d files of %.2f GB, best of %d\n", kFiles,
                static_cast<double>(kFileBytes) / 1e9, runs);
    std::printf("%-30s %8.2f GB/s\n", "cp of two files", gb / cp);
    std::printf("%-30s %8.2f GB/s\n", "kalimber --cut of the same", gb / cut);
    std::printf("%-30s %8.3f   (target: about 1, a copy's speed)\n", "kalimber --cut / cp", cut / cp);

    // 60 s of a band 12 kHz wide in the first file, one core.
    const std::string minute = "2021-04-17T14:03:20..2021-04-17T14:04:20";
    const kalimber::cut::BandPlan plan = kalimber::cut::PlanBand(kRate, 7100000, 7094000, 7106000, 0);
    const double band = Best(runs, {KALIMBER_TOOL, "-q", "--cut", minute, "--band", "7094k:7106k", "-o",
                                    out.string(), paths[0]}, out);
    // The floor's two stages as the tool splits the factor: the smallest
    // whole part from 4 up for the second.
    std::uint32_t second = plan.Decimation;
    for (std::uint32_t d = 4; d <= plan.Decimation / 2; ++d) {
        if (plan.Decimation % d == 0) {
            second = d;
            break;
        }
    }
    const std::uint32_t first = plan.Decimation / second;
    const double edge = plan.Width / 2.0;
    const double guard = plan.Width * kalimber::cut::GuardShare;
    const double between = static_cast<double>(kRate) / first;
    std::vector<std::string> floor = {KALIMBER_CUT_FLOOR, std::to_string(kRate), std::to_string(plan.ShiftHz),
                                      std::to_string(first), std::to_string(second),
                                      std::to_string(between - 2 * (edge + guard)), std::to_string(edge),
                                      std::to_string(guard), out.string()};
    floor.insert(floor.end(), paths.begin(), paths.end());
    const double floorTime = Best(runs, floor, out);
    const double floorSeconds = 3 * static_cast<double>(kFileBytes) / 4 / kRate;  // the floor reads all three
    std::printf("band cut: 12 kHz of 2 MHz, factor %u (%u x %u), 60 s of samples\n", plan.Decimation, first, second);
    std::printf("%-30s %8.1f x real time\n", "C floor (cut_floor)", floorSeconds / floorTime);
    std::printf("%-30s %8.1f x real time   (target: at least 20)\n", "kalimber --cut --band", 60.0 / band);
    std::printf("%-30s %8.3f\n", "kalimber / floor, per second", (band / 60.0) / (floorTime / floorSeconds));
    return 0;
}
