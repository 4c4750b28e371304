// The power spectrum of a session over time, from its samples: one raster a
// strip of consecutive files, a column a span of time, a row an FFT bin.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "spectrum/sample_form.h"

namespace kalimber::spectrum {

// One file of a strip: where its samples are, and when its first one was taken.
struct StripFile {
    std::filesystem::path Path;
    std::string Text;          // as the output names it
    std::int64_t StartMs = 0;  // its StartTime, in ms on the header's clock
    std::int64_t Frames = 0;   // the whole frames after the header
};

// Consecutive files of one form, drawn as one strip: all its bins, or
// BinCount of them from FirstBin, counted from the highest frequency down.
struct Strip {
    std::vector<StripFile> Files;
    SampleForm Form;
    int FirstBin = 0;
    int BinCount = 0;  // 0: every bin
};

inline constexpr int DefaultColumns = 1600;
inline constexpr int LeastFft = 64;
inline constexpr int MostFft = 65536;
inline constexpr int LeastColumns = 16;
inline constexpr int MostColumns = 65536;
inline constexpr int DefaultMostRows = 512;  // a strip's rows where no height is given
inline constexpr int LeastHeight = 16;
inline constexpr int MostHeight = 4096;

struct WaterfallSettings {
    int Columns = DefaultColumns;  // across the whole session
    int FftSize = 0;               // 0: 512 for I/Q, 1024 for a real signal (512 bins each)
    int Height = 0;                // a strip's rows: 0 for its bins, up to DefaultMostRows
    bool Peak = false;             // a column's greatest power of each bin, not its mean
    std::int64_t StartMs = 0;      // the time axis: column c covers
    std::int64_t StopMs = 1;       // [start + c·span/W, start + (c+1)·span/W)
    bool Window = false;           // frames outside [StartMs, StopMs) are not read (else: the edge columns')
    unsigned Threads = 1;
};

// The FFT size a strip of this form is drawn with, its bins, and the rows
// they are drawn in.
int FftSizeOf(const SampleForm& form, const WaterfallSettings& settings);
int BinsOf(const SampleForm& form, int fftSize);
int RowsOf(int bins, const WaterfallSettings& settings);

// The rows of bins from the top: where there are fewer rows than bins, row r
// holds the bins whose centres lie in it, [first, last); where there are
// more, the one bin whose span holds the row's middle.
std::pair<int, int> BinsOfRow(int row, int rows, int bins);

// A strip's raster: power in dBFS terms (linear, mean or peak; 1 is a
// full-scale complex tone, or a full-scale sine in one channel), column by
// column, each column from its top row (the highest frequency) down, a row
// the greatest of its bins; Drawn[c] is 1 where a frame of the strip that
// holds something lies in column FirstColumn + c. A column of nothing but
// exact digital silence is not drawn, and its frames are counted.
struct StripPower {
    int Bins = 0;  // drawn: the strip's BinCount, or all its bins
    int Rows = 0;
    int FirstColumn = 0;
    int Columns = 0;
    std::vector<float> Power;
    std::vector<std::uint8_t> Drawn;
    std::uint64_t NonFinite = 0;     // samples left out
    std::uint64_t SilentFrames = 0;  // FFT frames of exact zeros, each counted once
    std::string Error;               // a file that could not be read: its name and why
};

// The column that a frame starting at frame index first of a file lies in;
// on a window, -1 before it and Columns from its end.
int ColumnOf(const WaterfallSettings& settings, const StripFile& file, std::uint32_t rate, std::int64_t frame);

// Every strip's raster. Frames of FftSize samples do not overlap and every
// sample lies in one (the last zero-padded); each frame, windowed with Hann,
// falls in the column of its first sample's time. Runs on settings.Threads
// threads, each column by one thread in the order of its frames, so the
// result never depends on their timing. read counts the bytes read as they
// are read; stop, asked between frames, ends the work early.
std::vector<StripPower> ComputeWaterfall(const std::vector<Strip>& strips, const WaterfallSettings& settings,
                                         std::atomic<std::uint64_t>& read, const std::function<bool()>& stop);

}  // namespace kalimber::spectrum
