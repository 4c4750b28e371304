// The waterfall's benchmark: 1 GiB of 16-bit I/Q in four files, timed as plain
// reading, as the C floor (waterfall_floor) and as kalimber --waterfall, each
// the best of a few runs; prints GB/s and the tool's ratio to the floor.
// Usage: waterfall_bench [--runs N] [--folder DIR]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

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

#include "tools/sample_recording.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kFiles = 4;
constexpr std::uint64_t kFileBytes = std::uint64_t{256} << 20;  // of samples, each
constexpr std::uint32_t kRate = 2000000;
constexpr int kFft = 512;

// The session, made once and kept: noise and a few tones, chained.
std::vector<std::string> MakeSession(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    std::vector<std::uint8_t> block(1 << 20);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < block.size(); i += 4) {
        const double t = static_cast<double>(i / 4);
        state = state * 1664525u + 1013904223u;
        const int noise = static_cast<int>(state >> 24) - 128;
        const auto iValue = static_cast<std::int16_t>(8000 * std::cos(0.3 * t) + noise);
        const auto qValue = static_cast<std::int16_t>(8000 * std::sin(0.3 * t) + noise);
        block[i] = static_cast<std::uint8_t>(iValue & 0xFF);
        block[i + 1] = static_cast<std::uint8_t>((iValue >> 8) & 0xFF);
        block[i + 2] = static_cast<std::uint8_t>(qValue & 0xFF);
        block[i + 3] = static_cast<std::uint8_t>((qValue >> 8) & 0xFF);
    }
    const auto durationMs = static_cast<std::int64_t>(kFileBytes / 4 * 1000 / kRate);
    for (int f = 0; f < kFiles; ++f) {
        const std::string name = "w" + std::to_string(f + 1) + ".wav";
        const fs::path path = folder / name;
        paths.push_back(path.string());
        std::error_code error;
        if (fs::file_size(path, error) == kFileBytes + kalimber::HeaderSize) {
            continue;
        }
        const auto start = kalimber::sample::SampleStart() + std::chrono::milliseconds{f * durationMs};
        kalimber::RecordingHeader header =
            kalimber::sample::MakeSessionPart(start, f + 1 < kFiles ? "w" + std::to_string(f + 2) + ".wav" : "");
        header.Fmt.SampleRate.Set(kRate);
        header.Fmt.ByteRate.Set(kRate * 4);
        header.Data.Size.Set(static_cast<std::uint32_t>(kFileBytes));
        header.Riff.Size.Set(static_cast<std::uint32_t>(kFileBytes + kalimber::HeaderSize - 8));
        kalimber::sample::SetTime(header.Auxi.StopTime, start + std::chrono::milliseconds{durationMs});
        std::FILE* out = std::fopen(path.string().c_str(), "wb");
        std::fwrite(kalimber::HeaderBytes(header), 1, kalimber::HeaderSize, out);
        for (std::uint64_t written = 0; written < kFileBytes; written += block.size()) {
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fclose(out);
    }
    return paths;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A program's time from its start to its exit, its output thrown away.
double Run(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return Seconds(start);
}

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
    const std::vector<std::string> paths = MakeSession(folder);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::string> floor = {KALIMBER_WATERFALL_FLOOR, std::to_string(kFft), std::to_string(threads)};
    floor.insert(floor.end(), paths.begin(), paths.end());
    const std::vector<std::string> tool = {KALIMBER_TOOL, "-q", "--waterfall", "--fft", std::to_string(kFft),
                                           folder.string()};
    double read = 1e9, floorTime = 1e9, toolTime = 1e9;
    ReadAll(paths);  // into the page cache for all three
    for (int r = 0; r < runs; ++r) {
        read = std::min(read, ReadAll(paths));
        floorTime = std::min(floorTime, Run(floor));
        toolTime = std::min(toolTime, Run(tool));
    }
    const double gb = static_cast<double>(kFiles * kFileBytes) / 1e9;
    std::printf("waterfall: %.2f GB of 16-bit I/Q in %d files, FFT %d, %u threads, best of %d\n", gb, kFiles, kFft,
                threads, runs);
    std::printf("%-28s %8.2f GB/s\n", "plain reading", gb / read);
    std::printf("%-28s %8.2f GB/s\n", "C floor (waterfall_floor)", gb / floorTime);
    std::printf("%-28s %8.2f GB/s\n", "kalimber --waterfall", gb / toolTime);
    std::printf("%-28s %8.3f   (target: at most 1.25)\n", "kalimber / floor", toolTime / floorTime);
    if (std::system("command -v sox >/dev/null 2>&1") == 0) {
        const double sox = Run({"/bin/sh", "-c", "sox '" + paths[0] + "' -n spectrogram -o /dev/null"});
        std::printf("%-28s %8.2f GB/s   (one file, for reference)\n", "sox spectrogram",
                    static_cast<double>(kFileBytes) / 1e9 / sox);
    } else {
        std::printf("%-28s not installed\n", "sox spectrogram");
    }
    return 0;
}
