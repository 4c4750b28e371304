// liquid-dsp's Kaiser-window design and FIR decimators (or a filter, where
// the factor is 1), fed with frames mixed down in double precision.
#include "cut/band_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <liquid/liquid.h>

namespace kalimber::cut {

struct Decimator {
    firdecim_crcf Down = nullptr;  // a factor of 2 or more
    firfilt_crcf Same = nullptr;   // a factor of 1
};

void DecimatorEnd::operator()(Decimator* decimator) const {
    if (decimator->Down != nullptr) {
        firdecim_crcf_destroy(decimator->Down);
    }
    if (decimator->Same != nullptr) {
        firfilt_crcf_destroy(decimator->Same);
    }
    delete decimator;
}

namespace {

// A stage at inRate: passes up to cutoff, down by StopbandDb past it plus
// the transition (both in hertz), decimating by factor. A length of 2mD+1
// taps delays by exactly m outputs.
Stage MakeStage(double inRate, double cutoff, double transition, std::uint32_t factor) {
    Stage stage;
    stage.Factor = factor;
    const unsigned wanted = estimate_req_filter_len(static_cast<float>(transition / inRate),
                                                    static_cast<float>(StopbandDb));
    const unsigned semi = std::max(1u, (wanted + 2 * factor - 1) / (2 * factor));
    stage.Taps = 2 * static_cast<std::size_t>(semi) * factor + 1;
    std::vector<float> taps(stage.Taps);
    liquid_firdes_kaiser(static_cast<unsigned>(stage.Taps), static_cast<float>((cutoff + transition / 2) / inRate),
                         static_cast<float>(StopbandDb), 0.0f, taps.data());
    const double gain = std::accumulate(taps.begin(), taps.end(), 0.0);
    for (float& tap : taps) {
        tap = static_cast<float>(tap / gain);  // a tone in the band keeps its level
    }
    stage.Filter.reset(new Decimator);
    if (factor >= 2) {
        stage.Filter->Down = firdecim_crcf_create(factor, taps.data(), static_cast<unsigned>(taps.size()));
    } else {
        stage.Filter->Same = firfilt_crcf_create(taps.data(), static_cast<unsigned>(taps.size()));
    }
    stage.Skip = semi;
    return stage;
}

// The stage's whole outputs of what waits in it, its delay dropped.
void Run(Stage& stage, std::vector<std::complex<float>>& out) {
    const std::size_t factor = stage.Factor;
    const std::size_t outputs = stage.Pending.size() / factor;
    if (outputs == 0) {
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + outputs);
    if (stage.Filter->Down != nullptr) {
        firdecim_crcf_execute_block(stage.Filter->Down, stage.Pending.data(), static_cast<unsigned>(outputs),
                                    out.data() + at);
    } else {
        firfilt_crcf_execute_block(stage.Filter->Same, stage.Pending.data(), static_cast<unsigned>(outputs),
                                   out.data() + at);
    }
    stage.Pending.erase(stage.Pending.begin(), stage.Pending.begin() + static_cast<std::ptrdiff_t>(outputs * factor));
    const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(stage.Skip, outputs));
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + dropped));
    stage.Skip -= dropped;
}

// The stages in turn over what the first one was given.
void RunStages(BandFilter& filter, std::vector<std::complex<float>>& out) {
    if (filter.Stages.size() == 1) {
        Run(filter.Stages[0], out);
        return;
    }
    filter.Between.clear();
    Run(filter.Stages[0], filter.Between);
    Stage& last = filter.Stages[1];
    last.Pending.insert(last.Pending.end(), filter.Between.begin(), filter.Between.end());
    Run(last, out);
}

}  // namespace

BandFilter StartBandFilter(const BandPlan& plan) {
    BandFilter filter;
    filter.Plan = plan;
    const double edge = plan.Width / 2.0;                  // the band's own edge
    const double guard = plan.Width * GuardShare;         // the sharp filter's transition
    // A large factor in two: the second (sharp) stage at a low rate, the
    // first only keeping what would fold onto the band and its edge away.
    const std::uint32_t second = SecondFactor(plan.Decimation);
    const std::uint32_t first = plan.Decimation / second;
    if (first >= 2) {
        const double between = static_cast<double>(plan.InRate) / first;
        const double kept = edge + guard;  // up to where the second stage's stop band starts
        filter.Stages.push_back(MakeStage(plan.InRate, kept, between - 2 * kept, first));
        filter.Stages.push_back(MakeStage(between, edge, guard, second));
    } else {
        filter.Stages.push_back(MakeStage(plan.InRate, edge, guard, plan.Decimation));
    }
    const double turn = -2.0 * std::numbers::pi * plan.ShiftHz / plan.InRate;
    filter.Step = std::complex<double>(std::cos(turn), std::sin(turn));
    return filter;
}

void FeedBandFilter(BandFilter& filter, const std::complex<float>* frames, std::size_t count,
                    std::vector<std::complex<float>>& out) {
    // In slices, so that what waits for the decimators stays small.
    constexpr std::size_t Slice = 1 << 16;
    std::vector<std::complex<float>>& pending = filter.Stages.front().Pending;
    for (std::size_t done = 0; done < count; done += Slice) {
        const std::size_t n = std::min(Slice, count - done);
        const std::size_t at = pending.size();
        pending.resize(at + n);
        // Products written out: std::complex's own checks for infinities
        // would cost more than the rest of the path.
        double re = filter.Phasor.real();
        double im = filter.Phasor.imag();
        const double stepRe = filter.Step.real();
        const double stepIm = filter.Step.imag();
        for (std::size_t i = 0; i < n; ++i) {
            const double xRe = frames[done + i].real();
            const double xIm = frames[done + i].imag();
            pending[at + i] = std::complex<float>(static_cast<float>(xRe * re - xIm * im),
                                                  static_cast<float>(xRe * im + xIm * re));
            const double nextRe = re * stepRe - im * stepIm;
            im = re * stepIm + im * stepRe;
            re = nextRe;
        }
        const double length = std::sqrt(re * re + im * im);
        filter.Phasor = std::complex<double>(re / length, im / length);  // kept on the unit circle
        RunStages(filter, out);
    }
}

void FinishBandFilter(BandFilter& filter, std::vector<std::complex<float>>& out) {
    for (std::size_t s = 0; s < filter.Stages.size(); ++s) {
        Stage& stage = filter.Stages[s];
        stage.Pending.insert(stage.Pending.end(), (stage.Taps - 1) / 2, std::complex<float>(0, 0));
        if (s + 1 < filter.Stages.size()) {
            filter.Between.clear();
            Run(stage, filter.Between);
            Stage& next = filter.Stages[s + 1];
            next.Pending.insert(next.Pending.end(), filter.Between.begin(), filter.Between.end());
        } else {
            Run(stage, out);
        }
    }
}

}  // namespace kalimber::cut
