// A band cut's factor and rate, worked out from the band and the recording
// alone, before any sample is read.
#include "cut/band_plan.h"

#include <algorithm>
#include <cmath>

namespace kalimber::cut {
namespace {

std::string Khz(double hertz) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f kHz", hertz / 1000.0);
    return text;
}

}  // namespace

BandPlan PlanBand(std::uint32_t inRate, std::uint32_t centreFreq, std::uint32_t low, std::uint32_t high,
                  std::uint32_t rate) {
    BandPlan plan;
    plan.InRate = inRate;
    plan.Low = low;
    plan.High = high;
    plan.Width = high - low;
    plan.Centre = low + plan.Width / 2;
    plan.ShiftHz = static_cast<double>(plan.Centre) - static_cast<double>(centreFreq);
    const double bottom = static_cast<double>(centreFreq) - inRate / 2.0;
    const double top = static_cast<double>(centreFreq) + inRate / 2.0;
    if (inRate == 0 || low >= high) {
        plan.Why = "the band holds nothing";
        return plan;
    }
    if (low < bottom || high > top) {
        plan.Why = "the band " + Khz(low) + " to " + Khz(high) + " lies outside the recording's, which runs from " +
                   Khz(bottom) + " to " + Khz(top);
        return plan;
    }
    const double least = plan.Width * (1.0 + GuardShare);  // the band and the filter's edges
    if (least >= inRate) {
        plan.Why = "the band of " + std::to_string(plan.Width) + " Hz is wider than a recording of " +
                   std::to_string(inRate) + " samples a second gives with the filter's edges (less than " +
                   std::to_string(static_cast<std::uint64_t>(inRate / (1.0 + GuardShare))) + " Hz)";
        return plan;
    }
    // The filter's edge lies inside the recording on both sides: nearer its
    // edge, the recording's other edge (next to it once mixed down, as
    // sampled frequencies wrap around) would pass through it.
    const double edge = plan.Width * GuardShare;
    if (low - bottom < edge || top - high < edge) {
        plan.Why = "the band " + Khz(low) + " to " + Khz(high) + " lies too near the edge of the recording's, which runs from " +
                   Khz(bottom) + " to " + Khz(top) + ": the filter's edge needs " +
                   std::to_string(static_cast<std::uint64_t>(std::ceil(edge))) +
                   " Hz (a quarter of the band's width) between the band and each edge";
        return plan;
    }
    if (rate != 0) {
        if (rate > inRate || inRate % rate != 0 || rate < least) {
            plan.Why = "--rate " + std::to_string(rate) + " Hz is no whole part of the recording's " +
                       std::to_string(inRate) + " Hz that holds the band and its edges (at least " +
                       std::to_string(static_cast<std::uint64_t>(std::ceil(least))) + " Hz)";
            return plan;
        }
        plan.Decimation = inRate / rate;
    } else {
        // The largest divisor of the rate up to the limit, from the pairs of
        // divisors up to its square root: quick for any rate a header holds.
        const auto limit = static_cast<std::uint32_t>(inRate / least);
        plan.Decimation = 1;
        for (std::uint64_t d = 1; d * d <= inRate; ++d) {
            if (inRate % d != 0) {
                continue;
            }
            const auto pair = static_cast<std::uint32_t>(inRate / d);
            if (d <= limit && d > plan.Decimation) {
                plan.Decimation = static_cast<std::uint32_t>(d);
            }
            if (pair <= limit && pair > plan.Decimation) {
                plan.Decimation = pair;
            }
        }
    }
    plan.OutRate = inRate / plan.Decimation;
    if (TransitionShare(plan) * MostTaps < 8) {
        plan.Why = "the band of " + std::to_string(plan.Width) + " Hz is too narrow to be cut from " +
                   std::to_string(inRate) + " samples a second";
        return plan;
    }
    // A filter's work for each sample read: where no whole factor of the
    // rate comes near the band's (a rate with a large prime factor), one
    // long filter would run for hours.
    if (const double work = TapsPerSample(plan); work > MostTapsPerSample) {
        plan.Why = "the band of " + std::to_string(plan.Width) + " Hz is too narrow to be cut from " +
                   std::to_string(inRate) + " samples a second: the largest whole part of that rate that holds it is 1/" +
                   std::to_string(plan.Decimation) + ", whose filter would take " +
                   std::to_string(static_cast<std::uint64_t>(std::min(work, 1e18))) + " products a sample (at most " +
                   std::to_string(MostTapsPerSample) + "); a wider band is cut quickly";
    }
    return plan;
}

double CutoffShare(const BandPlan& plan) {
    return plan.Width * (0.5 + GuardShare / 2) / plan.InRate;
}

double TransitionShare(const BandPlan& plan) {
    return plan.Width * GuardShare / plan.InRate;
}

std::uint32_t SecondFactor(std::uint32_t decimation) {
    if (decimation >= TwoStagesFrom) {
        for (std::uint32_t d = 4; d <= decimation / 2; ++d) {
            if (decimation % d == 0) {
                return d;
            }
        }
    }
    return decimation;
}

double TapsPerSample(const BandPlan& plan) {
    // Kaiser's estimate of a filter's length for its attenuation and edge (a
    // share of its rate); a decimator works out one output in its factor.
    const auto taps = [](double share) { return (StopbandDb - 7.95) / (14.36 * share) + 1; };
    const double guard = plan.Width * GuardShare;
    const std::uint32_t second = SecondFactor(plan.Decimation);
    const std::uint32_t first = plan.Decimation / second;
    if (first < 2) {
        return taps(guard / plan.InRate) / plan.Decimation;
    }
    const double between = static_cast<double>(plan.InRate) / first;
    const double kept = plan.Width / 2.0 + guard;
    return taps((between - 2 * kept) / plan.InRate) / first + taps(guard / between) / plan.Decimation;
}

}  // namespace kalimber::cut
