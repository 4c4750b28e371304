// The benchmarks' session and timer: samples written once in 1 MiB blocks,
// programs started with posix_spawn and waited for.
#include "bench/bench_kit.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "tools/sample_recording.h"

// posix_spawnp hands this to the child, so each timed program runs with the benchmark's own
// environment.
extern char** environ;

namespace kalimber::bench {

namespace fs = std::filesystem;

// One 1 MiB block is built once and written over and over into each file; a file already on disk
// at exactly its header plus sample bytes is kept, and its path is still returned.
std::vector<std::string> MakeIqSession(const fs::path& folder, int files, std::uint64_t bytes, std::uint32_t rate,
                                       const std::string& prefix) {
    fs::create_directories(folder);
    std::vector<std::string> paths;
    std::vector<std::uint8_t> block(1 << 20);
    // The fixed seed makes every session byte-identical from run to run.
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
    // Frames times 1000 over the rate, truncated: 268435456 bytes give 67108864 frames,
    // 67108864000 / 2000000 = 33554 ms.
    const auto durationMs = static_cast<std::int64_t>(bytes / 4 * 1000 / rate);
    for (int f = 0; f < files; ++f) {
        const fs::path path = folder / (prefix + std::to_string(f + 1) + ".wav");
        paths.push_back(path.string());
        std::error_code error;
        // On error file_size returns the all-ones value, so a missing file never matches and is
        // written.
        if (fs::file_size(path, error) == bytes + HeaderSize) {
            continue;
        }
        // File f starts f durations after the first, so the files abut.
        const auto start = sample::SampleStart() + std::chrono::milliseconds{f * durationMs};
        RecordingHeader header =
            sample::MakeSessionPart(start, f + 1 < files ? prefix + std::to_string(f + 2) + ".wav" : "");
        header.Fmt.SampleRate.Set(rate);
        // 4 bytes a frame.
        header.Fmt.ByteRate.Set(rate * 4);
        header.Data.Size.Set(static_cast<std::uint32_t>(bytes));
        // RIFF's size leaves out its own 8-byte id and size fields.
        header.Riff.Size.Set(static_cast<std::uint32_t>(bytes + HeaderSize - 8));
        sample::SetTime(header.Auxi.StopTime, start + std::chrono::milliseconds{durationMs});
        std::FILE* out = std::fopen(path.string().c_str(), "wb");
        std::fwrite(HeaderBytes(header), 1, HeaderSize, out);
        // With 256 MiB of samples this writes the block 256 times.
        for (std::uint64_t written = 0; written < bytes; written += block.size()) {
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fclose(out);
    }
    return paths;
}

double TimeRun(const std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        // The pointers borrow each string's storage, so words must outlive the spawn.
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output and error go to /dev/null, so its printing is thrown away.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so starting the program is part of its time.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A child killed by a signal, or one exiting nonzero, counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace kalimber::bench
