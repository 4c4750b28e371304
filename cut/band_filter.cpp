// liquid-dsp's Kaiser-window design and FIR decimator (or filter, where the
// factor is 1), fed with frames mixed down in double precision.
#include "cut/band_filter.h"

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

BandFilter StartBandFilter(const BandPlan& plan) {
    BandFilter filter;
    filter.Plan = plan;
    const unsigned factor = plan.Decimation;
    // A length of 2mD+1 taps delays by exactly m outputs.
    const unsigned wanted = estimate_req_filter_len(static_cast<float>(TransitionShare(plan)),
                                                    static_cast<float>(StopbandDb));
    const unsigned semi = std::max(1u, (wanted + 2 * factor - 1) / (2 * factor));
    filter.Taps = 2 * static_cast<std::size_t>(semi) * factor + 1;
    std::vector<float> taps(filter.Taps);
    liquid_firdes_kaiser(static_cast<unsigned>(filter.Taps), static_cast<float>(CutoffShare(plan)),
                         static_cast<float>(StopbandDb), 0.0f, taps.data());
    const double gain = std::accumulate(taps.begin(), taps.end(), 0.0);
    for (float& tap : taps) {
        tap = static_cast<float>(tap / gain);  // a tone in the band keeps its level
    }
    filter.Stage.reset(new Decimator);
    if (factor >= 2) {
        filter.Stage->Down = firdecim_crcf_create(factor, taps.data(), static_cast<unsigned>(taps.size()));
    } else {
        filter.Stage->Same = firfilt_crcf_create(taps.data(), static_cast<unsigned>(taps.size()));
    }
    filter.Skip = semi;
    const double turn = -2.0 * std::numbers::pi * plan.ShiftHz / plan.InRate;
    filter.Step = std::complex<double>(std::cos(turn), std::sin(turn));
    return filter;
}

namespace {

void Run(BandFilter& filter, std::vector<std::complex<float>>& out) {
    const std::size_t factor = filter.Plan.Decimation;
    const std::size_t outputs = filter.Pending.size() / factor;
    if (outputs == 0) {
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + outputs);
    if (filter.Stage->Down != nullptr) {
        firdecim_crcf_execute_block(filter.Stage->Down, filter.Pending.data(), static_cast<unsigned>(outputs),
                                    out.data() + at);
    } else {
        firfilt_crcf_execute_block(filter.Stage->Same, filter.Pending.data(), static_cast<unsigned>(outputs),
                                   out.data() + at);
    }
    filter.Pending.erase(filter.Pending.begin(), filter.Pending.begin() + static_cast<std::ptrdiff_t>(outputs * factor));
    const std::size_t dropped = static_cast<std::size_t>(std::min<std::uint64_t>(filter.Skip, outputs));
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(at), out.begin() + static_cast<std::ptrdiff_t>(at + dropped));
    filter.Skip -= dropped;
}

}  // namespace

void FeedBandFilter(BandFilter& filter, const std::complex<float>* frames, std::size_t count,
                    std::vector<std::complex<float>>& out) {
    // In slices, so that what waits for the decimator stays small.
    constexpr std::size_t Slice = 1 << 16;
    for (std::size_t done = 0; done < count; done += Slice) {
        const std::size_t n = std::min(Slice, count - done);
        const std::size_t at = filter.Pending.size();
        filter.Pending.resize(at + n);
        std::complex<double> phasor = filter.Phasor;
        const std::complex<double> step = filter.Step;
        for (std::size_t i = 0; i < n; ++i) {
            const std::complex<float> x = frames[done + i];
            filter.Pending[at + i] = std::complex<float>(
                static_cast<float>(x.real() * phasor.real() - x.imag() * phasor.imag()),
                static_cast<float>(x.real() * phasor.imag() + x.imag() * phasor.real()));
            phasor *= step;
        }
        filter.Phasor = phasor / std::abs(phasor);  // kept on the unit circle
        Run(filter, out);
    }
}

void FinishBandFilter(BandFilter& filter, std::vector<std::complex<float>>& out) {
    const std::size_t delay = (filter.Taps - 1) / 2;
    filter.Pending.insert(filter.Pending.end(), delay, std::complex<float>(0, 0));
    Run(filter, out);
}

}  // namespace kalimber::cut
