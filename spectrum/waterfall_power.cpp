// The spectrum's work: tasks of one column of one strip, taken in turn by the
// threads; FFTW plans made once a size, run on each thread's own arrays.
#include "spectrum/waterfall_power.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include <fftw3.h>

#include "header/recording_header.h"
#include "spectrum/fft_plans.h"
#include "platform/platform.h"

namespace kalimber::spectrum {
namespace {

constexpr std::size_t kBatchBytes = 1 << 20;  // the most a thread reads at once

struct Task {
    std::size_t Strip;
    int Column;
};

// What one thread holds: its arrays, the file it has open, its sums.
struct Worker {
    std::FILE* File = nullptr;
    std::filesystem::path Open;
    std::vector<std::uint8_t> Bytes;
    std::vector<float> Values;
    float* In = nullptr;
    fftwf_complex* Out = nullptr;
    std::vector<double> Sum;
    ~Worker() {
        if (File != nullptr) {
            std::fclose(File);
        }
        fftwf_free(In);
        fftwf_free(Out);
    }
};

// One frame of values: windowed, transformed, its power added into the
// worker's sums row by row from the top (or the greatest kept). False for a
// frame of exact zeros (digital silence), which adds nothing.
bool AddFrame(const float* values, bool real, int size, int bins, const Plan& plan, Worker& worker, bool peak) {
    const std::size_t count = static_cast<std::size_t>(size) * (real ? 1 : 2);
    if (std::all_of(values, values + count, [](float v) { return v == 0.0f; })) {
        return false;
    }
    for (int n = 0; n < size; ++n) {
        const float w = plan.Window[static_cast<std::size_t>(n)];
        if (real) {
            worker.In[n] = values[n] * w;
        } else {
            worker.In[2 * n] = values[2 * n] * w;
            worker.In[2 * n + 1] = values[2 * n + 1] * w;
        }
    }
    if (real) {
        fftwf_execute_dft_r2c(plan.Fft, worker.In, worker.Out);
    } else {
        fftwf_execute_dft(plan.Fft, reinterpret_cast<fftwf_complex*>(worker.In), worker.Out);
    }
    // Summed in FFTW's own order, bin by bin; put in rows once a column is done.
    double* sum = worker.Sum.data();
    if (peak) {
        for (int j = 0; j < bins; ++j) {
            const float p = worker.Out[j][0] * worker.Out[j][0] + worker.Out[j][1] * worker.Out[j][1];
            sum[j] = std::max(sum[j], static_cast<double>(p));
        }
    } else {
        for (int j = 0; j < bins; ++j) {
            sum[j] += worker.Out[j][0] * worker.Out[j][0] + worker.Out[j][1] * worker.Out[j][1];
        }
    }
    return true;
}

// Row r from the top: for I/Q the bin of frequency rate/2 - (r+1)·rate/N
// (FFTW's order shifted by N/2); for a real signal bin bins-1-r of its
// positive half.
int BinOfRow(int r, bool real, int size, int bins) {
    return real ? bins - 1 - r : (size - 1 - r + size / 2) % size;
}

std::int64_t FrameCount(const StripFile& file, int size) {
    return (file.Frames + size - 1) / size;
}

// The first FFT frame of file whose column is column or later.
std::int64_t FirstFrameFrom(const WaterfallSettings& settings, const StripFile& file, std::uint32_t rate, int size,
                            int column) {
    std::int64_t low = 0, high = FrameCount(file, size);
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (ColumnOf(settings, file, rate, middle * size) < column) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

// One column of one strip: every frame in it, in order, its power added up
// (or the greatest kept); false where a file could not be read.
bool RunTask(const Task& task, const Strip& strip, StripPower& power, const Plan& plan, int size, Worker& worker,
             const WaterfallSettings& settings, std::atomic<std::uint64_t>& read, const std::function<bool()>& stop,
             std::uint64_t& nonFinite, std::uint64_t& silent, std::string& error) {
    const SampleForm& form = strip.Form;
    const bool real = form.Channels == 1;
    const int bins = BinsOf(form, size);  // of the FFT; the rows are drawn from power.Bins of them
    worker.Sum.assign(static_cast<std::size_t>(bins), 0.0);
    std::int64_t frames = 0;
    std::int64_t held = 0;  // frames that hold something
    const std::size_t frameBytes = static_cast<std::size_t>(size) * static_cast<std::size_t>(form.FrameBytes);
    const std::int64_t batch = std::max<std::int64_t>(1, static_cast<std::int64_t>(kBatchBytes / frameBytes));
    // Frames k to end of file, read a batch at a time, each added in turn.
    // again: a frame already taken in its own column, whose bytes and
    // samples not finite are not counted twice.
    auto addFrames = [&](const StripFile& file, std::int64_t k, std::int64_t end, bool again) {
        if (worker.Open != file.Path) {
            if (worker.File != nullptr) {
                std::fclose(worker.File);
            }
            std::string why;
            worker.File = OpenRecording(file.Path, false, why);
            worker.Open = worker.File != nullptr ? file.Path : std::filesystem::path();
            if (worker.File == nullptr) {
                error = file.Text + ": " + why;
                return false;
            }
        }
        while (k < end) {
            if (stop()) {
                return true;
            }
            const std::int64_t take = std::min(batch, end - k);
            const std::int64_t firstSample = k * size;
            const std::int64_t samples = std::min<std::int64_t>(take * size, file.Frames - firstSample);
            const std::size_t bytes = static_cast<std::size_t>(samples) * static_cast<std::size_t>(form.FrameBytes);
            worker.Bytes.resize(bytes);
            if (!SeekFile(worker.File, static_cast<std::int64_t>(HeaderSize) + firstSample * form.FrameBytes, SEEK_SET) ||
                std::fread(worker.Bytes.data(), 1, bytes, worker.File) != bytes) {
                error = file.Text + ": " + (std::ferror(worker.File) ? std::strerror(errno) : "the file is shorter than it was");
                return false;
            }
            // The last frame zero-padded; the rest is written over whole.
            worker.Values.resize(static_cast<std::size_t>(take * size * form.Channels));
            std::fill(worker.Values.begin() + samples * form.Channels, worker.Values.end(), 0.0f);
            const std::uint64_t bad = DecodeFrames(worker.Bytes.data(), static_cast<std::size_t>(samples), form, worker.Values.data());
            if (!again) {
                read.fetch_add(bytes, std::memory_order_relaxed);
                nonFinite += bad;
            }
            for (std::int64_t f = 0; f < take; ++f) {
                if (AddFrame(worker.Values.data() + f * size * form.Channels, real, size, bins, plan, worker,
                             settings.Peak)) {
                    ++held;
                } else if (!again) {
                    ++silent;
                }
                ++frames;
            }
            k += take;
        }
        return true;
    };
    for (const StripFile& file : strip.Files) {
        const std::int64_t k = FirstFrameFrom(settings, file, form.Rate, size, task.Column);
        const std::int64_t end = FirstFrameFrom(settings, file, form.Rate, size, task.Column + 1);
        if (k < end && !addFrames(file, k, end, false)) {
            return false;
        }
    }
    if (frames == 0) {
        // Columns narrower than a frame: a column in which no frame starts
        // shows the frame that lasts into it, so a short recording has no
        // stripes; a gap, which no frame lasts into, stays empty.
        const double columnStart = static_cast<double>(settings.StopMs - settings.StartMs) * task.Column / settings.Columns;
        for (const StripFile& file : strip.Files) {
            const std::int64_t k = FirstFrameFrom(settings, file, form.Rate, size, task.Column) - 1;
            if (k < 0 || k >= FrameCount(file, size)) {
                continue;
            }
            const std::int64_t last = std::min<std::int64_t>((k + 1) * size, file.Frames);
            const double endMs = static_cast<double>(file.StartMs - settings.StartMs) +
                                 static_cast<double>(last) * 1000.0 / static_cast<double>(form.Rate);
            if (endMs > columnStart) {
                if (!addFrames(file, k, k + 1, true)) {
                    return false;
                }
                break;
            }
        }
    }
    const std::size_t column = static_cast<std::size_t>(task.Column - power.FirstColumn);
    if (held > 0) {
        power.Drawn[column] = 1;
        // In dBFS terms: a full-scale complex tone gives 1, as does a
        // full-scale sine in one channel, whose power its positive half
        // holds a quarter of.
        const double full = plan.WindowSum * plan.WindowSum / (real ? 4.0 : 1.0);
        const double scale = 1.0 / full / (settings.Peak ? 1.0 : static_cast<double>(frames));
        const int rows = power.Rows;
        for (int r = 0; r < rows; ++r) {
            const auto [first, last] = BinsOfRow(r, rows, power.Bins);
            double value = 0;
            for (int i = first; i < last; ++i) {
                const int bin = BinOfRow(strip.FirstBin + i, real, size, bins);
                value = std::max(value, worker.Sum[static_cast<std::size_t>(bin)]);
            }
            power.Power[column * static_cast<std::size_t>(rows) + static_cast<std::size_t>(r)] =
                static_cast<float>(value * scale);
        }
    }
    return true;
}

}  // namespace

int FftSizeOf(const SampleForm& form, const WaterfallSettings& settings) {
    return settings.FftSize > 0 ? settings.FftSize : form.Channels == 1 ? 1024 : 512;
}

int BinsOf(const SampleForm& form, int fftSize) {
    return form.Channels == 1 ? fftSize / 2 : fftSize;
}

int RowsOf(int bins, const WaterfallSettings& settings) {
    return settings.Height > 0 ? settings.Height : std::min(bins, DefaultMostRows);
}

std::pair<int, int> BinsOfRow(int row, int rows, int bins) {
    if (rows >= bins) {
        // The bin whose span, [i/bins, (i+1)/bins), holds the row's middle.
        const int bin = static_cast<int>((2LL * row + 1) * bins / (2LL * rows));
        return {bin, bin + 1};
    }
    // Bin i's centre, (2i+1)/(2·bins), lies in row r where r <= (2i+1)·rows/(2·bins) < r+1.
    const auto firstOf = [&](int r) {
        return static_cast<int>((2LL * r * bins - rows + 2LL * rows - 1) / (2LL * rows));
    };
    return {firstOf(row), firstOf(row + 1)};
}

int ColumnOf(const WaterfallSettings& settings, const StripFile& file, std::uint32_t rate, std::int64_t frame) {
    const double span = std::max(1.0, static_cast<double>(settings.StopMs - settings.StartMs));  // never empty
    const double ms = static_cast<double>(file.StartMs - settings.StartMs) +
                      static_cast<double>(frame) * 1000.0 / static_cast<double>(rate);
    const double column = std::floor(ms * settings.Columns / span);
    const int before = settings.Window ? -1 : 0;
    const int after = settings.Window ? settings.Columns : settings.Columns - 1;
    return column < 0 ? before : column >= settings.Columns ? after : static_cast<int>(column);
}

std::vector<StripPower> ComputeWaterfall(const std::vector<Strip>& strips, const WaterfallSettings& settings,
                                         std::atomic<std::uint64_t>& read, const std::function<bool()>& stop) {
    Plans plans;
    std::vector<StripPower> powers(strips.size());
    std::vector<Task> tasks;
    std::vector<const Plan*> stripPlans;
    for (std::size_t s = 0; s < strips.size(); ++s) {
        const Strip& strip = strips[s];
        const int size = FftSizeOf(strip.Form, settings);
        stripPlans.push_back(&plans.Get(size, strip.Form.Channels == 1));
        StripPower& power = powers[s];
        const int all = BinsOf(strip.Form, size);
        power.Bins = strip.BinCount > 0 ? std::min(strip.BinCount, all - std::clamp(strip.FirstBin, 0, all)) : all;
        power.Rows = RowsOf(power.Bins, settings);
        int first = settings.Columns, last = -1;
        for (const StripFile& file : strip.Files) {
            const int from = ColumnOf(settings, file, strip.Form.Rate, 0);
            // To the column its last sample's end lies in: a frame lasts into the columns after its start.
            const int to = ColumnOf(settings, file, strip.Form.Rate, file.Frames);
            if (file.Frames > 0 && to >= 0 && from < settings.Columns) {  // on the window, where there is one
                first = std::min(first, std::max(from, 0));
                last = std::max(last, std::min(to, settings.Columns - 1));
            }
        }
        if (last < first || power.Bins <= 0) {
            continue;
        }
        power.FirstColumn = first;
        power.Columns = last - first + 1;
        power.Power.assign(static_cast<std::size_t>(power.Columns) * static_cast<std::size_t>(power.Rows), 0.0f);
        power.Drawn.assign(static_cast<std::size_t>(power.Columns), 0);
        for (int c = first; c <= last; ++c) {
            tasks.push_back({s, c});
        }
    }
    std::atomic<std::size_t> next{0};
    std::mutex lock;  // over the counts and errors the tasks hand back
    std::vector<std::uint64_t> nonFinite(strips.size(), 0);
    std::vector<std::uint64_t> silentFrames(strips.size(), 0);
    std::vector<std::pair<std::size_t, std::string>> errors;  // by task index
    auto work = [&] {
        Worker worker;
        const std::size_t largest = static_cast<std::size_t>(std::max(settings.FftSize, 1024));
        worker.In = fftwf_alloc_real(2 * largest);
        worker.Out = fftwf_alloc_complex(largest);
        for (std::size_t t = next++; t < tasks.size() && !stop(); t = next++) {
            const Task& task = tasks[t];
            const Strip& strip = strips[task.Strip];
            std::uint64_t bad = 0;
            std::uint64_t silent = 0;
            std::string error;
            const bool ok = RunTask(task, strip, powers[task.Strip], *stripPlans[task.Strip],
                                    FftSizeOf(strip.Form, settings), worker, settings, read, stop, bad, silent, error);
            std::lock_guard<std::mutex> guard(lock);
            nonFinite[task.Strip] += bad;
            silentFrames[task.Strip] += silent;
            if (!ok) {
                errors.emplace_back(t, error);
            }
        }
    };
    const unsigned threads = std::max(1u, std::min<unsigned>(settings.Threads, static_cast<unsigned>(tasks.size())));
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < threads; ++i) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
    std::sort(errors.begin(), errors.end());
    for (const auto& [task, error] : errors) {
        std::string& first = powers[tasks[task].Strip].Error;
        if (first.empty()) {
            first = error;
        }
    }
    for (std::size_t s = 0; s < strips.size(); ++s) {
        powers[s].NonFinite = nonFinite[s];
        powers[s].SilentFrames = silentFrames[s];
    }
    return powers;
}

}  // namespace kalimber::spectrum
