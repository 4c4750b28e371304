// Fuzz target: the waterfall's spectrum of any bytes as a recording, and the
// PNG of its raster. Every power is finite and at least 0, a column is drawn
// only where a frame lies, and any raster makes a PNG.
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "picture/png_image.h"
#include "session/recording.h"
#include "spectrum/waterfall_power.h"

using namespace kalimber;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) {
        return -1;
    }
    fuzz::EnterScratchFolder();
    fuzz::WriteWhole("a.wav", data, size);
    const Recording recording = LoadRecording(FoundPath{"a.wav", "a.wav", ""});
    const spectrum::SampleForm form = spectrum::FormOf(recording.Header.Fmt);
    if (!form.Why.empty() || recording.Size <= static_cast<std::int64_t>(HeaderSize)) {
        return 0;
    }
    spectrum::Strip strip;
    strip.Form = form;
    strip.Files.push_back({"a.wav", "a.wav", 0, (recording.Size - static_cast<std::int64_t>(HeaderSize)) / form.FrameBytes});
    spectrum::WaterfallSettings settings;
    settings.Columns = 16;
    settings.FftSize = 64;
    settings.StopMs = 1 + static_cast<std::int64_t>(static_cast<double>(strip.Files[0].Frames) * 1000.0 / form.Rate);
    settings.Peak = (size & 1) != 0;
    settings.Height = (size & 2) != 0 ? 16 + static_cast<int>(size % 50) : 0;  // fewer rows than bins, and more
    // A window of time that may miss the file, and a band of bins that may lie past its bins.
    settings.Window = (size & 4) != 0;
    if (settings.Window) {
        settings.StartMs = static_cast<std::int64_t>(data[0]) - 100;
    }
    if ((size & 8) != 0) {
        strip.FirstBin = data[1] % 80;
        strip.BinCount = 1 + data[2] % 70;
    }
    std::atomic<std::uint64_t> read{0};
    const std::vector<spectrum::StripPower> powers = spectrum::ComputeWaterfall({strip}, settings, read, [] { return false; });
    fuzz::Require(powers.size() == 1 && powers[0].Error.empty(), "one raster, read whole");
    const spectrum::StripPower& power = powers[0];
    for (const float p : power.Power) {
        fuzz::Require(std::isfinite(p) && p >= 0, "every power finite and at least 0");
    }
    const auto bytes = static_cast<std::uint64_t>(strip.Files[0].Frames * form.FrameBytes);
    // A band past the strip's bins draws, and so reads, nothing.
    fuzz::Require(settings.Window || power.Bins <= 0 ? read.load() <= bytes : read.load() == bytes,
                  "every byte read once, or on a window or a band no more than all");
    std::vector<std::uint8_t> indices(power.Power.size());
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = data[i % size];
    }
    if (power.Columns > 0) {
        const std::string png = PalettePng(power.Columns, power.Rows, indices);
        fuzz::Require(png.size() > 57 && png.compare(1, 3, "PNG") == 0, "a PNG");
    }
    return 0;
}
