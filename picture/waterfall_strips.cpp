// The strips of a waterfall: their spectrum on all cores while the progress
// line counts the bytes, then one dB scale for all, then a PNG each.
#include "picture/waterfall_strips.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <tuple>

#include "picture/picture_layout.h"
#include "picture/picture_window.h"
#include "picture/png_image.h"
#include "picture/svg_pieces.h"
#include "session/calendar.h"
#include "platform/write_guard.h"

namespace kalimber {
namespace {

// The share of the drawn pixels below the scale's low end.
constexpr double kLowShare = 0.05;

// "1.4 GB", "23.6 MB": bytes in the unit that gives a figure of one or more.
std::string BytesText(std::uint64_t bytes) {
    char text[32];
    if (bytes >= 1000000000) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / 1e9);
    } else {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
    }
    return text;
}

double Decibels(float power) {
    return 10.0 * std::log10(static_cast<double>(power) + 1e-30);
}

// A file's frames whose time lies in the settings' window (all of them
// where there is none).
std::int64_t FramesInWindow(const spectrum::StripFile& file, std::uint32_t rate,
                            const spectrum::WaterfallSettings& settings) {
    if (!settings.Window || rate == 0) {
        return file.Frames;
    }
    const double perMs = rate / 1000.0;
    const double from = std::max(0.0, static_cast<double>(settings.StartMs - file.StartMs) * perMs);
    const double to = std::min(static_cast<double>(file.Frames), static_cast<double>(settings.StopMs - file.StartMs) * perMs);
    return to > from ? static_cast<std::int64_t>(to - from) : 0;
}

}  // namespace

spectrum::SampleForm DrawnForm(const Recording& file) {
    return spectrum::FormOf(file.Header.Fmt);
}

// A stored time on the clock, as the report shows it.
std::string ClockTime(const Recording& file, const TimeStamp& stored, Clock clock) {
    const std::optional<TimeStamp> moved = ShiftedStamp(stored, ClockShiftMs(file, clock).value_or(0));
    return TimeText(moved ? *moved : stored);
}

void AddToStrips(std::vector<StripSource>& runs, const Recording& file, std::int64_t startMs, bool newChain,
                 Clock clock) {
    const spectrum::SampleForm form = DrawnForm(file);
    const std::int64_t centerHz = file.Header.Auxi.CenterFreq.Get();
    const std::int64_t frames =
        file.Size > static_cast<std::int64_t>(HeaderSize) ? (file.Size - static_cast<std::int64_t>(HeaderSize)) / form.FrameBytes : 0;
    const bool continues = !newChain && !runs.empty() && runs.back().CenterHz == centerHz &&
                           runs.back().Strip.Form.Kind == form.Kind && runs.back().Strip.Form.Channels == form.Channels &&
                           runs.back().Strip.Form.Rate == form.Rate;
    if (!continues) {
        StripSource run;
        run.Strip.Form = form;
        run.CenterHz = centerHz;
        run.FirstText = file.Text;
        run.StartText = ClockTime(file, file.Header.Auxi.StartTime, clock);
        runs.push_back(std::move(run));
    }
    StripSource& run = runs.back();
    run.Strip.Files.push_back({file.Path, file.Text, startMs, frames});
    run.LastText = file.Text;
    run.StopText = ClockTime(file, file.Header.Auxi.StopTime, clock);
    run.Bytes += static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(form.FrameBytes);
}

bool DrawWaterfall(SessionPicture& picture, const std::vector<StripSource>& runs, const WaterfallOptions& options,
                   Console& console, std::string& summary) {
    spectrum::WaterfallSettings settings = options.Settings;
    picture.Columns = settings.Columns;
    const PictureLayout axis = LayOut(picture);
    if (axis.Empty()) {
        return true;
    }
    settings.StartMs = axis.StartMs;
    settings.StopMs = axis.StopMs;
    settings.Window = picture.Windowed;
    std::vector<spectrum::Strip> strips;
    std::uint64_t total = 0;
    std::uint64_t points = 0;  // of the rasters, at most: every strip over every column
    for (const StripSource& run : runs) {
        spectrum::Strip strip = run.Strip;
        const int size = spectrum::FftSizeOf(strip.Form, settings);
        if (options.Band) {
            std::tie(strip.FirstBin, strip.BinCount) =
                BinsInBand(strip.Form, size, run.CenterHz, options.Band->first, options.Band->second);
        }
        for (const spectrum::StripFile& file : strip.Files) {
            total += static_cast<std::uint64_t>(FramesInWindow(file, strip.Form.Rate, settings)) *
                     static_cast<std::uint64_t>(strip.Form.FrameBytes);
        }
        const int bins = strip.BinCount > 0 ? strip.BinCount : spectrum::BinsOf(strip.Form, size);
        points += static_cast<std::uint64_t>(settings.Columns) * static_cast<std::uint64_t>(spectrum::RowsOf(bins, settings));
        strips.push_back(std::move(strip));
    }
    // The rasters are held whole until the scale is known: a picture whose
    // points would not fit in bounded memory is refused before a sample is read.
    if (points > MostWaterfallPoints) {
        const int rows = spectrum::RowsOf(
            spectrum::BinsOf(runs.front().Strip.Form, spectrum::FftSizeOf(runs.front().Strip.Form, settings)), settings);
        summary = "the waterfall would hold " + std::to_string(points / 1000000) + " million points (" +
                  std::to_string(runs.size()) + (runs.size() == 1 ? " strip of " : " strips of ") +
                  std::to_string(settings.Columns) + " columns by " + (runs.size() == 1 ? std::to_string(rows) : "their") +
                  " rows), more than " + std::to_string(MostWaterfallPoints / 1000000) +
                  " million: give a smaller --width or --height";
        return false;
    }
    // The work on its threads; this one shows the progress until it is done.
    std::atomic<std::uint64_t> read{0};
    std::atomic<bool> done{false};
    std::vector<spectrum::StripPower> powers;
    const auto stop = [] { return InterruptSignal() != 0; };
    std::thread worker([&] {
        powers = spectrum::ComputeWaterfall(strips, settings, read, stop);
        done = true;
    });
    Progress progress = StartProgress("drawing", total);
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        DrawProgressLine(console, progress, BytesProgressLine("drawing", read.load(), total, seconds));
    }
    worker.join();
    HideProgress(console);
    if (stop()) {
        return false;
    }
    // One scale for the whole session: from a low share of its pixels to the
    // top, the share counted in steps of a hundredth of a dB, so that no copy
    // of the rasters is held.
    constexpr double kFloorDb = -400, kStepsPerDb = 100;
    std::vector<std::uint64_t> counts(static_cast<std::size_t>(600 * kStepsPerDb), 0);
    std::uint64_t pixels = 0;
    double top = kFloorDb;
    for (const spectrum::StripPower& power : powers) {
        for (int c = 0; c < power.Columns; ++c) {
            if (power.Drawn[static_cast<std::size_t>(c)] == 0) {
                continue;
            }
            for (int r = 0; r < power.Rows; ++r) {
                const float value = power.Power[static_cast<std::size_t>(c) * static_cast<std::size_t>(power.Rows) +
                                                static_cast<std::size_t>(r)];
                if (value == 0.0f) {
                    continue;  // nothing at all: no part of the scale
                }
                const double db = Decibels(value);
                const double step = std::clamp((db - kFloorDb) * kStepsPerDb, 0.0, static_cast<double>(counts.size() - 1));
                ++counts[static_cast<std::size_t>(step)];
                ++pixels;
                top = std::max(top, db);
            }
        }
    }
    double low = 0, high = 0;
    if (options.Db) {
        std::tie(low, high) = *options.Db;
    } else if (pixels > 0) {
        const auto wanted = static_cast<std::uint64_t>(static_cast<double>(pixels - 1) * kLowShare);
        std::uint64_t seen = 0;
        std::size_t step = 0;
        while (step + 1 < counts.size() && seen + counts[step] <= wanted) {
            seen += counts[step++];
        }
        low = kFloorDb + static_cast<double>(step) / kStepsPerDb;
        high = top;
    }
    if (high <= low) {
        high = low + 1;
    }
    std::uint64_t nonFinite = 0, files = 0;
    std::int64_t drawnMs = 0;
    double silentMs = 0;
    for (std::size_t s = 0; s < runs.size(); ++s) {
        const StripSource& run = runs[s];
        const spectrum::StripPower& power = powers[s];
        nonFinite += power.NonFinite;
        silentMs += static_cast<double>(power.SilentFrames) *
                    spectrum::FftSizeOf(run.Strip.Form, settings) * 1000.0 / run.Strip.Form.Rate;
        if (!power.Error.empty()) {
            TellError(console, power.Error + "; its strip is not drawn");
            picture.Failures.push_back({run.FirstText, "not drawn: " + power.Error});
            continue;
        }
        files += run.Strip.Files.size();
        for (const spectrum::StripFile& file : run.Strip.Files) {
            drawnMs += static_cast<std::int64_t>(static_cast<double>(FramesInWindow(file, run.Strip.Form.Rate, settings)) *
                                                 1000.0 / run.Strip.Form.Rate);
        }
        if (power.Columns == 0) {
            continue;
        }
        std::vector<std::uint8_t> indices(static_cast<std::size_t>(power.Columns) * static_cast<std::size_t>(power.Rows), 0);
        for (int c = 0; c < power.Columns; ++c) {
            if (power.Drawn[static_cast<std::size_t>(c)] == 0) {
                continue;  // nothing recorded: transparent
            }
            for (int r = 0; r < power.Rows; ++r) {
                const double db = Decibels(power.Power[static_cast<std::size_t>(c) * static_cast<std::size_t>(power.Rows) +
                                                       static_cast<std::size_t>(r)]);
                const double share = std::clamp((db - low) / (high - low), 0.0, 1.0);
                indices[static_cast<std::size_t>(r) * static_cast<std::size_t>(power.Columns) + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>(1 + std::lround(share * 254));
            }
        }
        const std::uint32_t rate = run.Strip.Form.Rate;
        const bool real = run.Strip.Form.Channels == 1;
        PictureStrip strip;
        strip.CenterHalfHz = 2 * run.CenterHz;
        strip.FirstColumn = power.FirstColumn;
        strip.Columns = power.Columns;
        strip.Rows = power.Rows;
        strip.Png = PalettePng(power.Columns, power.Rows, indices);
        // The outer edges of the outer bins: each bin centred on its
        // frequency, FFTW's from -rate/2 (0 for a real signal) up in steps of rate/N.
        // FFTW's bins from -rate/2 (0 for a real signal) up in steps of rate/N: bin i from the top at
        // top - (i + 1)·step, its edges half a step either side.
        const double step = static_cast<double>(rate) / spectrum::FftSizeOf(run.Strip.Form, settings);
        const double top = static_cast<double>(run.CenterHz) + rate / 2.0;
        strip.HighHz = top - (strips[s].FirstBin + 0.5) * step;
        strip.LowHz = top - (strips[s].FirstBin + power.Bins + 0.5) * step;
        strip.StartText = run.StartText;
        strip.StopText = run.StopText;
        strip.Title = (run.FirstText == run.LastText ? run.FirstText : run.FirstText + " to " + run.LastText) + "\n" +
                      run.StartText + " to " + run.StopText + "\n" + HzFigure(strip.LowHz) + " to " +
                      HzFigure(strip.HighHz) + " Hz" + (real ? " (a real signal: its positive half)" : "");
        picture.Strips.push_back(std::move(strip));
    }
    std::vector<std::uint8_t> scale(256);
    for (int i = 0; i < 256; ++i) {
        scale[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::max(1, i));
    }
    picture.Scale = {low, high, PalettePng(256, 1, scale)};
    char hours[32];
    std::snprintf(hours, sizeof hours, "%.2f", static_cast<double>(drawnMs) / 3600000.0);
    summary = "waterfall: " + std::to_string(files) + (files == 1 ? " file" : " files") + " drawn, " + hours +
              " hours, " + BytesText(read.load()) + " read, " + DecibelText(low) + " to " + DecibelText(high);
    if (silentMs > 0) {
        std::snprintf(hours, sizeof hours, "%.2f", silentMs / 3600000.0);
        summary += std::string("; ") + hours + " hours of digital silence, not drawn";
    }
    if (nonFinite > 0) {
        summary += "; " + std::to_string(nonFinite) + " samples not finite or past 2^40, left out";
    }
    return true;
}

}  // namespace kalimber
