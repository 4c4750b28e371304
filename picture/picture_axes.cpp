// The axes of the session picture: frequency up (a scale, or each lane's
// ticks), time across with its caption, their labels kept apart.
#include "picture/picture_axes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "picture/picture_text.h"
#include "picture/svg_pieces.h"

namespace kalimber {
namespace {

constexpr int kMaxFrequencyTicks = 8;
constexpr int kMaxTimeTicks = 10;
constexpr int kLaneTickRoom = 16;  // the least pixels between two ticks' labels on a lane

// A frequency tick: 7050000 Hz in MHz with step 50000 -> "7.05".
std::string HertzText(std::int64_t hertz, std::int64_t unit, std::int64_t step) {
    int decimals = 0;
    std::int64_t place = unit;
    while (place > 1 && step % place != 0) {
        place /= 10;
        ++decimals;
    }
    const std::int64_t magnitude = hertz < 0 ? -hertz : hertz;
    std::string text = hertz < 0 ? "-" : "";
    text += std::to_string(magnitude / unit);
    if (decimals > 0) {
        text += "." + Digits(magnitude % unit / place, decimals);
    }
    return text;
}

void AxisTitle(std::string& out, const PictureLayout& layout, const std::string& title) {
    const int middle = (kFrameTop + layout.Bottom) / 2;
    out += "<text x=\"22\" y=\"" + std::to_string(middle) + "\" text-anchor=\"middle\" transform=\"rotate(-90 22 " +
           std::to_string(middle) + ")\">" + title + "</text>\n";
}

// A tick's text under it, or ending or starting at it where it would run
// off the page.
std::string Tick(const PictureLayout& layout, int x, int y, const std::string& text) {
    const int half = TextWidth(text, 12) / 2;
    const char* anchor = x + half > layout.Page - 2 ? "end" : x - half < 2 ? "start" : "middle";
    return Text(x, y, text, std::string(" text-anchor=\"") + anchor + "\"");
}

// A waterfall lane's frequency ticks at round values, left of the frame at
// the rows of their frequencies, and its centre marked: from the strip of
// the band with the most rows, whose rows span LowHz to HighHz.
void DrawLaneTicks(std::string& out, const SessionPicture& picture, const PictureBand& band) {
    const PictureStrip* drawn = nullptr;
    for (const PictureStrip& strip : picture.Strips) {
        if (strip.CenterHalfHz == band.CenterHalfHz && (drawn == nullptr || strip.Rows > drawn->Rows)) {
            drawn = &strip;
        }
    }
    if (drawn == nullptr || drawn->HighHz <= drawn->LowHz || drawn->Rows <= 0) {
        return;
    }
    const double span = drawn->HighHz - drawn->LowHz;
    const auto rowY = [&](double hz) {  // in tenths of a pixel
        return band.Y0 + static_cast<std::int64_t>(std::llround((drawn->HighHz - hz) / span * drawn->Rows * 10));
    };
    const std::int64_t centre = band.CenterHalfHz / 2;
    const std::int64_t unit = centre >= 1000000 ? 1000000 : centre >= 1000 ? 1000 : 1;
    const char* unitName = unit == 1000000 ? " MHz" : unit == 1000 ? " kHz" : " Hz";
    const std::int64_t step = FrequencyStep(std::max<std::int64_t>(static_cast<std::int64_t>(span), 1),
                                            std::clamp(drawn->Rows / kLaneTickRoom, 1, kMaxFrequencyTicks));
    const auto tick = [&](std::int64_t hz, const char* kind, const std::string& label, const char* font) {
        const std::int64_t y = rowY(static_cast<double>(hz));
        out += "<line class=\"" + std::string(kind) + "\" data-hz=\"" + std::to_string(hz) + "\" x1=\"" +
               std::to_string(kFrameLeft - 4) + "\" y1=\"" + Px(y) + "\" x2=\"" + std::to_string(kFrameLeft) +
               "\" y2=\"" + Px(y) + "\" stroke=\"#202020\"/>\n";
        out += Text(kFrameLeft - 6, Pixel(y) + 4, label, std::string(" text-anchor=\"end\" font-size=\"10\"") + font);
    };
    // The centre (where the lane holds it): its label kept clear of the round ones around it.
    const bool centred = drawn->LowHz <= static_cast<double>(centre) && static_cast<double>(centre) <= drawn->HighHz;
    const std::int64_t centreY = centred ? rowY(static_cast<double>(centre)) : band.Y0 - kLaneTickRoom * 100;
    if (centred) {
        tick(centre, "freq-tick centre", HertzText(centre, unit, 1000) + unitName, " font-weight=\"bold\"");
    }
    const std::int64_t first = FloorDiv(static_cast<std::int64_t>(std::ceil(drawn->LowHz)) + step - 1, step) * step;
    for (std::int64_t hz = first; static_cast<double>(hz) <= drawn->HighHz; hz += step) {
        if (std::abs(rowY(static_cast<double>(hz)) - centreY) >= kLaneTickRoom * 10) {
            tick(hz, "freq-tick", HertzText(hz, unit, step) + unitName, "");
        }
    }
}

}  // namespace

// Ticks on the linear scale; on lanes, a line between each two of them.
void DrawFrequencyAxis(std::string& out, const SessionPicture& picture, const PictureLayout& layout) {
    if (layout.Lanes) {
        for (const PictureBand& band : layout.Bands) {
            DrawLaneTicks(out, picture, band);
        }
        for (std::size_t i = 1; i < layout.Bands.size(); ++i) {
            const std::int64_t y = (layout.Bands[i - 1].Y1 + layout.Bands[i].Y0) / 2;
            out += "<path d=\"M" + std::to_string(kFrameLeft) + " " + Px(y) + "H" + std::to_string(layout.Right) +
                   "\" stroke=\"#c8c8c8\" stroke-dasharray=\"4 4\"/>\n";
        }
        AxisTitle(out, layout, "frequency: a lane a band");
        return;
    }
    const std::int64_t lowHz = FloorDiv(layout.LowHalfHz + 1, 2);
    const std::int64_t highHz = FloorDiv(layout.HighHalfHz, 2);
    const std::int64_t top = std::max(highHz, lowHz < 0 ? -lowHz : lowHz);
    const std::int64_t unit = top >= 1000000 ? 1000000 : top >= 1000 ? 1000 : 1;
    const std::int64_t step = FrequencyStep(std::max<std::int64_t>(highHz - lowHz, 1), kMaxFrequencyTicks);
    for (std::int64_t hz = FloorDiv(lowHz + step - 1, step) * step; hz <= highHz; hz += step) {
        const std::int64_t y = layout.Y(2 * hz);
        out += "<path d=\"M" + std::to_string(kFrameLeft) + " " + Px(y) + "H" + std::to_string(layout.Right) +
               "\" stroke=\"#e2e2e2\"/>\n";
        out += Text(kFrameLeft - 6, Pixel(y) + 4, HertzText(hz, unit, step), " text-anchor=\"end\"");
    }
    AxisTitle(out, layout, std::string("frequency (") + (unit == 1000000 ? "MHz" : unit == 1000 ? "kHz" : "Hz") + ")");
}

void DrawTimeAxis(std::string& out, const SessionPicture& picture, const PictureLayout& layout) {
    const int bottom = layout.Bottom;
    // As many ticks as their labels leave room for, a gap between each two.
    const auto stepFor = [&](const char* widest) {
        const int room = TextWidth(widest, 12) + 16;
        return TimeStep(layout.StopMs - layout.StartMs,
                        std::clamp((layout.Right - kFrameLeft) / room, 2, kMaxTimeTicks));
    };
    std::int64_t step = stepFor("00:00:00");
    if (step < 1000) {
        step = stepFor("00:00:00.000");
    }
    const bool days = step >= kDayMs;
    const bool crossesMidnight = FloorDiv(layout.StartMs, kDayMs) != FloorDiv(layout.StopMs, kDayMs);
    for (std::int64_t ms = FloorDiv(layout.StartMs + step - 1, step) * step; ms <= layout.StopMs; ms += step) {
        const std::int64_t x = layout.X(ms);
        out += "<path d=\"M" + Px(x) + " " + std::to_string(kFrameTop) + "V" + std::to_string(bottom) +
               "\" stroke=\"#e2e2e2\"/>\n";
        if (!days) {
            out += Tick(layout, Pixel(x), bottom + 16, ClockText(ms, step < 1000));
        }
        if (days || crossesMidnight) {
            out += Tick(layout, Pixel(x), bottom + (days ? 16 : 30), DateText(ms));
        }
        if (layout.StopMs - ms < step) {
            break;  // the next one would pass the end, or the largest time
        }
    }
    // The caption from the frame's left, as wide as the page lets it be.
    out += Text(kFrameLeft, bottom + 50,
                FitText(std::string(picture.Utc ? "time in UTC (the headers' times plus their LocalToUTC), from "
                                                : "time as stored in the headers (the receiver's local clock), from ") +
                            MomentText(layout.StartMs) + " to " + MomentText(layout.StopMs),
                        layout.Page - kFrameLeft - 10, 12));
}

}  // namespace kalimber
