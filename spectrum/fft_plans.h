// FFTW plans of the waterfall, one a size and kind, made before the threads
// start (FFTW's planner is not thread-safe), each with its Hann window.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include <fftw3.h>

namespace kalimber::spectrum {

struct Plan {
    fftwf_plan Fft = nullptr;
    std::vector<float> Window;  // Hann
    double WindowSum = 0;       // a complex tone of amplitude A gives |X| = A·WindowSum in its bin
};

// Every plan made here, before the threads; each thread runs it on its own arrays.
class Plans {
public:
    Plans() = default;
    Plans(const Plans&) = delete;
    Plans& operator=(const Plans&) = delete;
    ~Plans();
    // The plan of an N-point FFT: real to complex where real, else complex.
    const Plan& Get(int size, bool real);

private:
    std::map<std::pair<int, bool>, Plan> plans_;
};

}  // namespace kalimber::spectrum
