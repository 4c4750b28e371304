// The part of a session a waterfall draws (--span and --band): which files
// it takes, what of the picture lies in it, and which bins of a strip.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "picture/session_picture.h"
#include "picture/waterfall_strips.h"

namespace kalimber {

// The band a file's samples hold: CenterFreq ± rate/2 for I/Q, CenterFreq
// to CenterFreq + rate/2 for one channel.
std::pair<double, double> HeldBand(const spectrum::SampleForm& form, std::int64_t centreHz);

// True where a file from startMs to stopMs, holding band, lies in the window
// (its span and its band meet the options', where they are given).
bool InWindow(const WaterfallOptions& options, std::int64_t startMs, std::int64_t stopMs,
              std::pair<double, double> band);

// The session's span and bands as the files come in, whether or not they
// meet the window: what a window that holds nothing names.
struct WindowSeen {
    std::int64_t FirstMs = std::numeric_limits<std::int64_t>::max();
    std::int64_t LastMs = std::numeric_limits<std::int64_t>::min();
    std::string Bands;  // "7096.000 to 7104.000 kHz, ..."
};
void Note(WindowSeen& seen, std::int64_t startMs, std::int64_t stopMs, std::pair<double, double> band);

// Why a window holds nothing of the session (the session's span named where
// --span misses it, its bands where --band does); empty where it holds a
// strip, or the options give no window.
std::string WindowRefused(const WaterfallOptions& options, const WindowSeen& seen, bool drawsSomething);

// The bars and the breaks of the picture cut to the window of options; those
// outside it go (a break, where its band misses --band's). The picture's
// time axis becomes --span's.
void CutToWindow(SessionPicture& picture, const WaterfallOptions& options);

// The bins of a strip (from the highest frequency down) whose centres lie in
// [low, high], or the one nearest where none does: first and count.
std::pair<int, int> BinsInBand(const spectrum::SampleForm& form, int fftSize, std::int64_t centreHz, double low,
                               double high);

}  // namespace kalimber
