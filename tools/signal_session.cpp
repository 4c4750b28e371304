// The signal session's samples, made sample by sample: tones summed at their
// phases, keying and bursts switched by time, noise from a fixed generator.
#include "tools/signal_session.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "tools/sample_recording.h"

namespace kalimber::sample {
namespace {

using namespace std::chrono;

constexpr std::uint32_t kRate = 24576;  // 8 blocks of 3072 frames a second
constexpr int kSeconds = 30;

// A tone's frequency in Hz (about the centre) and level at a time in seconds
// from the band's start; level 0 where it is off.
struct Tone {
    std::function<double(double)> Hz;
    std::function<double(double)> Level;
};

// A file of frames from time t0 of its band, its phases carried on in phase.
std::vector<std::uint8_t> Samples(const std::vector<Tone>& tones, double t0, int seconds, int channels,
                                  std::vector<double>& phase, std::uint32_t& noise) {
    std::vector<std::uint8_t> bytes;
    const std::int64_t frames = static_cast<std::int64_t>(seconds) * kRate;
    // Two bytes per sample per channel, so the vector never grows while frames are appended.
    bytes.reserve(static_cast<std::size_t>(frames * 2 * channels));
    auto put = [&](double value) {
        // Values are clamped to [-1, 1] and scaled to 32000, then written low byte first; 0.5
        // gives 16000, which is 0x3E80, stored as 0x80 then 0x3E.
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 32000));
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
    };
    auto gauss = [&] {
        double sum = 0;
        for (int i = 0; i < 4; ++i) {
            // A linear congruential step that wraps modulo 2^32 through unsigned arithmetic and
            // updates the caller's state, so the noise goes on from file to file.
            noise = noise * 1664525u + 1013904223u;
            // The top 24 bits give a value in [-0.5, 0.5); summing four of them makes a rough bell
            // shape in [-2, 2).
            sum += static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
        }
        return sum;
    };
    for (std::int64_t n = 0; n < frames; ++n) {
        const double t = t0 + static_cast<double>(n) / kRate;
        double i = 0.004 * gauss(), q = 0.004 * gauss();
        for (std::size_t k = 0; k < tones.size(); ++k) {
            // Phase grows by 2π·Hz/kRate each frame, so a negative frequency turns it backwards
            // and appears below the centre in I/Q.
            phase[k] += 2 * std::numbers::pi * tones[k].Hz(t) / kRate;
            const double level = tones[k].Level(t);
            i += level * std::cos(phase[k]);
            q += level * std::sin(phase[k]);
        }
        put(i);
        // With one channel only the cosine sum is written, which gives a real signal.
        if (channels == 2) {
            put(q);
        }
    }
    return bytes;
}

// Writes files band1.wav to bandN.wav, each starting where the previous one ended in both time and
// phase, and returns false at the first failed write.
bool WriteBand(const std::string& folder, char band, int files, sys_time<milliseconds> start, std::uint32_t centre,
               int channels, int seconds, const std::vector<Tone>& tones, int gapBefore = 0, int gapSeconds = 0) {
    std::vector<double> phase(tones.size(), 0.0);
    // Seeding with the band letter makes each band's noise different but the same on every run.
    std::uint32_t noise = static_cast<std::uint32_t>(band);
    double t = 0;
    for (int f = 1; f <= files; ++f) {
        // The gap moves both the file's timestamp and the time the tones are evaluated at; for b
        // the files start at t = 0, 30 and 70 s.
        if (f == gapBefore) {
            t += gapSeconds;
        }
        const std::vector<std::uint8_t> samples = Samples(tones, t, seconds, channels, phase, noise);
        RecordingHeader h = MakeHeader(static_cast<std::uint32_t>(samples.size()));
        h.Fmt.NumChannels.Set(static_cast<std::int16_t>(channels));
        h.Fmt.BlockAlign.Set(static_cast<std::int16_t>(2 * channels));
        h.Fmt.SampleRate.Set(kRate);
        h.Fmt.ByteRate.Set(kRate * 2 * static_cast<std::uint32_t>(channels));
        // The time is truncated to whole milliseconds.
        const auto at = start + milliseconds{static_cast<std::int64_t>(t * 1000)};
        SetTime(h.Auxi.StartTime, at);
        SetTime(h.Auxi.StopTime, at + seconds * 1s);
        h.Auxi.CenterFreq.Set(centre);
        h.Auxi.Bandwidth.Set(kRate);
        // Each file names its successor, for example a1 names a2.wav, and the last file gets an
        // empty name, which ends the chain.
        const std::string next = f < files ? std::string(1, band) + std::to_string(f + 1) + ".wav" : "";
        SetText(h.Auxi.NextFileName, sizeof h.Auxi.NextFileName, next);
        if (!WriteFileBytes(folder + "/" + std::string(1, band) + std::to_string(f) + ".wav", MakeRecording(h, samples))) {
            return false;
        }
        t += seconds;
    }
    return true;
}

}  // namespace

bool WriteSignalSession(const std::string& folder) {
    const sys_time<milliseconds> night = sys_days{year{2026} / November / 28} + hours{22};
    const auto steady = [](double level) { return [level](double) { return level; }; };
    const auto at = [](double hz) { return [hz](double) { return hz; }; };
    const auto keyed = [](double level, double period) {
        // On for the first half of each period; keyed(0.08, 2.0) is on for 1 s and then off for 1
        // s.
        return [level, period](double t) { return std::fmod(t, period) < period / 2 ? level : 0.0; };
    };
    // The drift runs from -9000 Hz at t = 0 to +9000 Hz at t = 120 s, and the burst lasts 0.2 s
    // from t = 75 s.
    const std::vector<Tone> a = {
        {at(-6000), steady(0.05)},
        {at(2000), keyed(0.08, 2.0)},
        {[](double t) { return -9000 + 18000 * t / (4 * kSeconds); }, steady(0.02)},
        {at(5000), [](double t) { return t >= 75 && t < 75.2 ? 0.5 : 0.0; }},
    };
    const std::vector<Tone> b = {{at(-3000), steady(0.03)}, {at(7500), steady(0.01)}};
    const std::vector<Tone> c = {{at(3000), keyed(0.1, 6.0)}};
    // && stops at the first band that fails, so later bands are not written.
    return WriteBand(folder, 'a', 4, night, 7100000, 2, kSeconds, a) &&
           WriteBand(folder, 'b', 3, night + 20s, 14200000, 2, kSeconds, b, 3, 10) &&
           WriteBand(folder, 'c', 1, night + 10s, 3600000, 1, 2 * kSeconds, c);
}

}  // namespace kalimber::sample
