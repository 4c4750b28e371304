// The numbers of a band cut: where the band lies, the whole factor it is
// decimated by, and the filter that keeps it and nothing beside it.
#pragma once

#include <cstdint>
#include <string>

namespace kalimber::cut {

// The filter's edge: a tone more than a quarter of the band's width outside
// it is down by the stop-band attenuation; the rate leaves room for that edge.
inline constexpr double GuardShare = 0.25;
inline constexpr double StopbandDb = 70;  // designed for, so that 60 dB holds with room
inline constexpr std::uint32_t MostTaps = 1u << 22;
inline constexpr std::uint32_t MostTapsPerSample = 4096;  // a filter's products for each sample read
inline constexpr std::uint32_t TwoStagesFrom = 16;        // a factor this large is cut in two stages

struct BandPlan {
    std::uint32_t InRate = 0;
    std::uint32_t Low = 0;
    std::uint32_t High = 0;
    std::uint32_t Centre = 0;  // the new CenterFreq: the band's middle, to the hertz below
    std::uint32_t Width = 0;   // the new Bandwidth
    double ShiftHz = 0;        // mixed down by this: Centre - the recording's CenterFreq
    std::uint32_t Decimation = 1;
    std::uint32_t OutRate = 0;
    std::string Why;
};

// The band [low, high] of an I/Q recording at centreFreq and inRate: the
// largest whole factor that divides inRate and leaves a rate that holds the
// band and its edges, or the one that gives rate where rate is not 0.
BandPlan PlanBand(std::uint32_t inRate, std::uint32_t centreFreq, std::uint32_t low, std::uint32_t high,
                  std::uint32_t rate);

// The filter's design at the input rate: cut-off and transition width as
// shares of the rate.
double CutoffShare(const BandPlan& plan);
double TransitionShare(const BandPlan& plan);

// The second stage's factor where a factor is cut in two stages (the
// smallest whole part of it from 4 up), else the factor itself: one stage.
std::uint32_t SecondFactor(std::uint32_t decimation);

// About how many products the filter takes for each sample read.
double TapsPerSample(const BandPlan& plan);

}  // namespace kalimber::cut
