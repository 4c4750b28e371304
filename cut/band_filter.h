// The band cut's signal path: mixed down by a precise rotator, low-pass
// filtered and decimated by liquid-dsp's Kaiser design and FIR decimators.
#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "cut/band_plan.h"

namespace kalimber::cut {

struct Decimator;  // liquid's object, behind this room's walls
struct DecimatorEnd {
    void operator()(Decimator* decimator) const;
};

// One decimation: a factor, its filter's taps, the outputs still to drop
// (its delay) and the inputs that wait for a whole factor of them.
struct Stage {
    std::unique_ptr<Decimator, DecimatorEnd> Filter;
    std::uint32_t Factor = 1;
    std::size_t Taps = 0;
    std::uint64_t Skip = 0;
    std::vector<std::complex<float>> Pending;
};

// A band cut under way: one stage, or two where the factor is large (a wide
// first one that only keeps aliases off the band, then the sharp one). Its
// output lines up in time with its input: each stage's delay is dropped at
// the start and flushed out at the end.
struct BandFilter {
    BandPlan Plan;
    std::vector<Stage> Stages;
    std::complex<double> Phasor{1, 0};
    std::complex<double> Step{1, 0};
    std::vector<std::complex<float>> Between;  // the first stage's output
};

BandFilter StartBandFilter(const BandPlan& plan);

// Mixes and filters frames of I/Q; appends every whole output to out.
void FeedBandFilter(BandFilter& filter, const std::complex<float>* frames, std::size_t count,
                    std::vector<std::complex<float>>& out);

// Each stage's delay flushed with silence, so that the last input's outputs come out too.
void FinishBandFilter(BandFilter& filter, std::vector<std::complex<float>>& out);

}  // namespace kalimber::cut
