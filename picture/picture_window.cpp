// The window of a waterfall: files taken where their span and band meet it,
// the picture cut to its time, and a strip's bins to its band.
#include "picture/picture_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>

#include "session/calendar.h"

namespace kalimber {

// Worked example: two channels at rate 8000 centred on 7100000 hold 7096000 to 7104000; a single
// channel holds only 7100000 to 7104000.
std::pair<double, double> HeldBand(const spectrum::SampleForm& form, std::int64_t centreHz) {
    const double centre = static_cast<double>(centreHz);
    return {form.Channels == 1 ? centre : centre - form.Rate / 2.0, centre + form.Rate / 2.0};
}

bool InWindow(const WaterfallOptions& options, std::int64_t startMs, std::int64_t stopMs,
              std::pair<double, double> band) {
    // The time test is asymmetric: a file that stops exactly at the span's start still counts, but
    // one that starts exactly at its end does not.
    if (options.Span && (stopMs < options.Span->first || startMs >= options.Span->second)) {
        return false;
    }
    // Bands meet wherever the two intervals overlap, and touching edges count as meeting.
    return !options.Band || (band.second >= options.Band->first && band.first <= options.Band->second);
}

void Note(WindowSeen& seen, std::int64_t startMs, std::int64_t stopMs, std::pair<double, double> band) {
    seen.FirstMs = std::min(seen.FirstMs, startMs);
    seen.LastMs = std::max(seen.LastMs, stopMs);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f to %.3f kHz", band.first / 1000, band.second / 1000);
    // Each band's text is added once, recognised by searching the joined list, so the order of
    // first appearance is kept.
    if (seen.Bands.find(text) == std::string::npos) {
        seen.Bands += (seen.Bands.empty() ? "" : ", ") + std::string(text);
    }
}

std::string WindowRefused(const WaterfallOptions& options, const WindowSeen& seen, bool drawsSomething) {
    // An empty reason also covers the case where no file was noted, since FirstMs then still lies
    // above LastMs.
    if (drawsSomething || (!options.Span && !options.Band) || seen.FirstMs > seen.LastMs) {
        return "";
    }
    const auto moment = [](std::int64_t ms) {
        // Falls back to the raw millisecond count where StampAt yields no stamp.
        const std::optional<TimeStamp> stamp = StampAt(Millis(std::chrono::milliseconds(ms)));
        return stamp ? TimeText(*stamp) : std::to_string(ms);
    };
    const std::string span = "the session runs from " + moment(seen.FirstMs) + " to " + moment(seen.LastMs);
    // Where both --span and --band are given, the band is what gets named.
    if (options.Band) {
        char text[96];
        std::snprintf(text, sizeof text, "no recording of the window holds the band %.3f to %.3f kHz",
                      options.Band->first / 1000, options.Band->second / 1000);
        return std::string(text) + "; " + span + ", its recordings hold " + seen.Bands;
    }
    return "the window lies outside the session: " + span;
}

void CutToWindow(SessionPicture& picture, const WaterfallOptions& options) {
    const auto cut = [&](PictureSpan& span) {
        if (options.Span) {
            const auto [startMs, stopMs] = *options.Span;
            // Spans that merely touch the window stay and are clipped: a bar from 0 to 5000 in a
            // window from 4000 to 9000 becomes 4000 to 5000.
            if (span.StopMs < startMs || span.StartMs > stopMs) {
                return false;
            }
            span.StartMs = std::max(span.StartMs, startMs);
            span.StopMs = std::min(span.StopMs, stopMs);
        }
        return true;
    };
    const auto inBand = [&](const PictureSpan& span) {
        // The spans hold half-Hz, so they are halved before being compared with the option's Hz.
        return !options.Band || (static_cast<double>(span.HighHalfHz) / 2 >= options.Band->first &&
                                 static_cast<double>(span.LowHalfHz) / 2 <= options.Band->second);
    };
    for (PictureChain& chain : picture.Chains) {
        // Bars are cut by time only; a break is also dropped where its band misses --band's.
        std::erase_if(chain.Bars, [&](PictureBar& bar) { return !cut(bar.Span); });
        std::erase_if(chain.Marks, [&](PictureMark& mark) { return !cut(mark.Span) || !inBand(mark.Span); });
    }
    if (options.Span) {
        picture.Windowed = true;
        picture.WindowStartMs = options.Span->first;
        picture.WindowStopMs = options.Span->second;
    }
    // Banded is set on every call, so it is cleared where no band is given.
    picture.Banded = options.Band.has_value();
}

std::pair<int, int> BinsInBand(const spectrum::SampleForm& form, int fftSize, std::int64_t centreHz, double low,
                               double high) {
    const int bins = spectrum::BinsOf(form, fftSize);
    const double step = static_cast<double>(form.Rate) / fftSize;
    // Bin i from the top lies at top - (i + 1)·step.
    const double top = static_cast<double>(centreHz) + form.Rate / 2.0;
    // Worked example: rate 8000 with fftSize 8 gives a step of 1000, so top is 7104000; low
    // 7100500 and high 7102500 give first 1 and last 2, that is {1, 2}.
    const double first = std::ceil((top - high) / step - 1);
    const double last = std::floor((top - low) / step - 1);
    const double lowest = std::clamp(first, 0.0, bins - 1.0);
    const double highest = std::clamp(last, 0.0, bins - 1.0);
    // Worked example: low 7101200 and high 7101800 give first 2 and last 1, so the middle bin is
    // round(1.5), which returns {2, 1}.
    if (highest < lowest) {  // narrower than a bin: the one nearest its middle
        const double middle = std::clamp(std::round((top - (low + high) / 2) / step - 1), 0.0, bins - 1.0);
        return {static_cast<int>(middle), 1};
    }
    return {static_cast<int>(lowest), static_cast<int>(highest - lowest) + 1};
}

}  // namespace kalimber
