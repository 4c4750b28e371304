// The band cut's signal path: mixed down by a precise rotator, low-pass
// filtered and decimated by liquid-dsp's Kaiser design and FIR decimator.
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

// A band cut under way. Its output lines up in time with its input: the
// filter's delay is taken off at the start and flushed out at the end.
struct BandFilter {
    BandPlan Plan;
    std::unique_ptr<Decimator, DecimatorEnd> Stage;
    std::size_t Taps = 0;
    std::uint64_t Skip = 0;  // outputs still to drop: the filter's delay
    std::complex<double> Phasor{1, 0};
    std::complex<double> Step{1, 0};
    std::vector<std::complex<float>> Pending;
};

BandFilter StartBandFilter(const BandPlan& plan);

// Mixes and filters frames of I/Q; appends every whole output to out.
void FeedBandFilter(BandFilter& filter, const std::complex<float>* frames, std::size_t count,
                    std::vector<std::complex<float>>& out);

// The filter's delay flushed with silence, so that the last input's outputs come out too.
void FinishBandFilter(BandFilter& filter, std::vector<std::complex<float>>& out);

}  // namespace kalimber::cut
