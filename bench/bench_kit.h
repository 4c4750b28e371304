// What the sample-path benchmarks share: a session of 16-bit I/Q made once
// and kept, and a program timed from its start to its exit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalimber::bench {

// files recordings of bytes of samples each at rate, named PREFIX1.wav ...
// in folder, each naming the next: a tone and noise. Kept where they are
// there already at their size.
std::vector<std::string> MakeIqSession(const std::filesystem::path& folder, int files, std::uint64_t bytes,
                                       std::uint32_t rate, const std::string& prefix);

// A program's time in seconds from its start to its exit, its output thrown
// away; -1 where it could not start or did not exit with 0.
double TimeRun(const std::vector<std::string>& words);

}  // namespace kalimber::bench
