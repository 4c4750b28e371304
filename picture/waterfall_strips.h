// The waterfall inside the session picture: each chain's runs of files of one
// form and band, their spectrum computed, coloured on one scale, and placed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/progress.h"
#include "picture/session_picture.h"
#include "session/recording.h"
#include "session/utc_offset.h"
#include "spectrum/waterfall_power.h"

namespace kalimber {

// What --waterfall asks: the spectrum's settings (its time axis is the
// picture's), and the dB range where it is not the session's own.
struct WaterfallOptions {
    spectrum::WaterfallSettings Settings;
    std::optional<std::pair<double, double>> Db;
    // --span FROM..TO (ms on the picture's clock) and --band LOW:HIGH (Hz):
    // only that part of the session is read and drawn.
    std::optional<std::pair<std::int64_t, std::int64_t>> Span;
    std::optional<std::pair<double, double>> Band;
};

// A run of consecutive files of a chain that make one strip.
struct StripSource {
    spectrum::Strip Strip;
    std::int64_t CenterHz = 0;
    std::string FirstText, LastText;   // the files, as the output names them
    std::string StartText, StopText;   // the first one's StartTime, the last one's StopTime
    std::uint64_t Bytes = 0;           // of samples, to be read
};

// The form a recording is drawn in, or why it cannot be ("audio format 2").
spectrum::SampleForm DrawnForm(const Recording& file);

// Adds file to the chain's last run where it continues it (same form and
// centre frequency), else starts a new run.
// Its times are shown on clock, as the picture's axis is.
void AddToStrips(std::vector<StripSource>& runs, const Recording& file, std::int64_t startMs, bool newChain,
                 Clock clock = Clock::Stored);

// Computes every strip over the picture's time axis and puts it, with the
// scale, into the picture; the progress line shows the bytes read. False
// where an interrupt ended it, or where the rasters would hold more than
// MostWaterfallPoints (summary then says so): nothing is then put.
// Otherwise summary is the line for standard error.
inline constexpr std::uint64_t MostWaterfallPoints = 1ULL << 27;  // 512 MiB of floats

bool DrawWaterfall(SessionPicture& picture, const std::vector<StripSource>& runs, const WaterfallOptions& options,
                   Console& console, std::string& summary);

}  // namespace kalimber
