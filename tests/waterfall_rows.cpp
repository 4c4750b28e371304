// Rows of --waterfall as a user runs it: tones found again on the picture's
// own rasters, gaps left empty, files that cannot be drawn, usage, interrupts.
#include <sys/resource.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "header/recording_header.h"
#include "picture/picture_text.h"
#include "tests/process_harness.h"
#include "tests/row_kit.h"
#include "tools/sample_recording.h"
#include "tools/signal_session.h"

namespace kalimber::test {
namespace {

namespace fs = std::filesystem;

// Frames a second. At 8000 a column of 50 ms holds 400 frames, and an FFT of 256 gives bins of
// 8000 / 256 = 31.25 Hz.
constexpr std::uint32_t kRate = 8000;
// The recordings' centre frequency in Hz, shown as 7100.000 kHz in the tool's messages. 8000 Hz of
// I/Q about it gives the 7096.000 to 7104.000 kHz that the band row names.
constexpr std::uint32_t kCentre = 7100000;

// A strip's raster as the picture carries it: its PNG decoded.
struct Raster {
    int Width = 0;
    int Height = 0;
    double Y = 0;  // its top on the page
    std::vector<std::uint8_t> Index;  // row by row from the top; 0 where nothing is drawn
    // LowHz and HighHz are the band's outer edges from data-low-hz and data-high-hz. Row 0's top
    // lies at HighHz and the last row's bottom at LowHz, as ScalesRead and the centring row
    // assume.
    double LowHz = 0;
    double HighHz = 0;
    std::uint8_t At(int column, int row) const {
        // Index is row-major, so At(3, 2) of a raster 50 wide is Index[103]. Column and row must
        // lie inside Width and Height, since Index is indexed without a check.
        return Index[static_cast<std::size_t>(row) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(column)];
    }
    // The brightest row of a column (the colours' index rises with power), -1 where it is empty.
    int Brightest(int column) const {
        // best stays -1 until a nonzero pixel is found. The strict > keeps the topmost of equally
        // bright rows.
        int best = -1;
        for (int r = 0; r < Height; ++r) {
            if (At(column, r) != 0 && (best < 0 || At(column, r) > At(column, best))) {
                best = r;
            }
        }
        return best;
    }
};

// Decodes standard base64 six bits at a time: each character's place in digits is shifted into
// buffer, and whenever eight or more bits are held, the top eight become a byte. The first '=' or
// any character outside the alphabet, a space or newline too, ends the text. For example, places
// 19 then 16 give 19 << 6 | 16 = 1232 with 12 bits held; the byte is 1232 >> 4 = 77, leaving 4
// bits.
std::string Unbase64(const std::string& text) {
    std::string out;
    int bits = 0;
    std::uint32_t buffer = 0;
    for (const char c : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, c);
        if (c == '=' || at == nullptr) {
            break;
        }
        // At most 13 bits are ever held; older bits shift off the top of the 32, and the mask
        // below keeps only the byte being emitted.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

std::string Attribute(const std::string& element, const std::string& name) {
    // The leading space keeps name from matching the tail of a longer attribute, so y does not
    // match inside data-y. Only the first occurrence counts.
    const std::size_t at = element.find(" " + name + "=\"");
    if (at == std::string::npos) {
        // An absent attribute reads as empty, which Rasters takes as the mark of an image that is
        // no strip.
        return "";
    }
    // This skips the space, '=' and the opening quote, 3 characters besides the name. Without a
    // closing quote, find gives npos and substr takes the rest of the element.
    const std::size_t start = at + name.size() + 3;
    return element.substr(start, element.find('"', start) - start);
}

// A palette PNG of the tool's (8-bit indices, no filter) as its indices.
Raster Decoded(const std::string& png) {
    Raster raster;
    std::string deflated;
    // PNG chunks follow the 8-byte signature. Each is a 4-byte big-endian length, a 4-byte type,
    // its data and a 4-byte CRC, hence the step of 12 + length. The loop stops when fewer than 12
    // bytes remain, and CRCs are not checked.
    for (std::size_t p = 8; p + 12 <= png.size();) {
        // word reads four bytes as a big-endian unsigned number, casting each through unsigned
        // char so bytes above 127 are not sign-extended.
        auto word = [&](std::size_t i) {
            return (static_cast<std::uint32_t>(static_cast<unsigned char>(png[i])) << 24) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 1])) << 16) |
                   (static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 2])) << 8) |
                   static_cast<std::uint32_t>(static_cast<unsigned char>(png[i + 3]));
        };
        const std::uint32_t length = word(p);
        const std::string type = png.substr(p + 4, 4);
        if (type == "IHDR") {
            // IHDR's data opens with width, then height, each a big-endian 32-bit word.
            raster.Width = static_cast<int>(word(p + 8));
            raster.Height = static_cast<int>(word(p + 12));
        } else if (type == "IDAT") {
            // The image's zlib stream may be split over several IDAT chunks, so their data is
            // joined in order before one uncompress.
            deflated += png.substr(p + 8, length);
        }
        p += 12 + length;
    }
    // Each row inflates to one filter byte and Width palette indices. A strip 50 wide and 256 high
    // gives 256 × 51 = 13056 bytes; uncompress returns Z_OK only if the stream fits in that many.
    uLongf size = static_cast<uLongf>(raster.Height) * static_cast<uLongf>(raster.Width + 1);
    std::string raw(size, '\0');
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(deflated.data()),
                         static_cast<uLong>(deflated.size())),
              Z_OK);
    for (int r = 0; r < raster.Height; ++r) {
        const std::size_t row = static_cast<std::size_t>(r) * static_cast<std::size_t>(raster.Width + 1);
        // A filter byte of 0 means the row's bytes are the indices themselves; any other filter
        // would leave differences in Index, not indices.
        EXPECT_EQ(raw[row], '\0');  // no filter
        // The filter byte is skipped and the Width indices after it appended, so Index ends up
        // Width × Height long, row by row from the top.
        raster.Index.insert(raster.Index.end(), raw.begin() + static_cast<std::ptrdiff_t>(row + 1),
                            raw.begin() + static_cast<std::ptrdiff_t>(row + 1 + static_cast<std::size_t>(raster.Width)));
    }
    return raster;
}

// Every strip of a waterfall, in the order drawn.
std::vector<Raster> Rasters(const std::string& svg) {
    std::vector<Raster> rasters;
    // Only images whose first attribute is x are visited, so BarOf's image, which opens with its
    // class, is never taken for a strip.
    for (std::size_t at = svg.find("<image x="); at != std::string::npos; at = svg.find("<image x=", at + 1)) {
        const std::string element = svg.substr(at, svg.find('>', at) - at);
        if (Attribute(element, "data-low-hz").empty()) {
            continue;  // the scale
        }
        // The href's base64 text after its first 22 characters is decoded, then read as a PNG of
        // palette indices.
        Raster raster = Decoded(Unbase64(Attribute(element, "xlink:href").substr(22)));
        // std::stod throws on an absent attribute's empty string, so a strip without y or its band
        // ends the check with an exception instead of a wrong number.
        raster.Y = std::stod(Attribute(element, "y"));
        raster.LowHz = std::stod(Attribute(element, "data-low-hz"));
        raster.HighHz = std::stod(Attribute(element, "data-high-hz"));
        // Strips are pushed in the order their elements appear in the SVG.
        rasters.push_back(std::move(raster));
    }
    return rasters;
}

// The colour bar of the legend: its ends in dBFS and its pixels.
struct ColourBar {
    double LowDb = 0;
    double HighDb = 0;
    Raster Pixels;
    // A pixel's colour read back through the bar: where the bar shows it, in dBFS.
    double DbOf(std::uint8_t index) const {
        // The column of the first bar pixel holding index is where the bar shows that colour. An
        // index not on the bar gives Index.size(), which reads past HighDb.
        const auto at = std::find(Pixels.Index.begin(), Pixels.Index.end(), index);
        const double x = static_cast<double>(at - Pixels.Index.begin());
        // Column 0 reads LowDb and column Width - 1 reads HighDb, linearly between. With a bar 256
        // wide from -120 to 0 dB, column 51 reads -120 + 51 / 255 × 120 = -96 dB.
        return LowDb + x / (static_cast<double>(Pixels.Width) - 1) * (HighDb - LowDb);
    }
};

ColourBar BarOf(const std::string& svg) {
    ColourBar bar;
    const std::size_t at = svg.find("<image class=\"colour-bar\"");
    // EXPECT_NE marks the row failed but goes on, and the default bar is returned: both ends 0 dB
    // and no pixels.
    EXPECT_NE(at, std::string::npos) << "no colour bar";
    if (at != std::string::npos) {
        const std::string element = svg.substr(at, svg.find('>', at) - at);
        bar.LowDb = std::stod(Attribute(element, "data-low-db"));
        bar.HighDb = std::stod(Attribute(element, "data-high-db"));
        bar.Pixels = Decoded(Unbase64(Attribute(element, "xlink:href").substr(22)));
    }
    return bar;
}

// The lane's frequency ticks lie in its raster's band at the rows of their
// frequencies (within a pixel), from the highest down, their labels apart;
// the time axis's labels never touch, and its caption is whole.
void ScalesRead(const Exit& exit) {
    const std::vector<Raster> rasters = Rasters(exit.out);
    // One strip is expected, so every tick is measured against one raster's band and top.
    ASSERT_EQ(rasters.size(), 1u);
    const Raster& r = rasters[0];
    const std::regex tick("<line class=\"freq-tick[^\"]*\" data-hz=\"([0-9]+)\" x1=\"[0-9.]+\" y1=\"([0-9.]+)\"");
    std::vector<std::pair<double, double>> ticks;  // y, hz
    for (auto it = std::sregex_iterator(exit.out.begin(), exit.out.end(), tick); it != std::sregex_iterator(); ++it) {
        // Group 2 is y1 and group 1 is data-hz; y goes first so that sorting orders the ticks by
        // their place on the page.
        ticks.emplace_back(std::stod((*it)[2]), std::stod((*it)[1]));
    }
    ASSERT_GE(ticks.size(), 3u) << "the centre and two round ticks at least";
    // Sorting by y puts the topmost tick first. The loop then needs each hz below the one above
    // it, and each tick at least 12 units lower.
    std::sort(ticks.begin(), ticks.end());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        const auto [y, hz] = ticks[i];
        EXPECT_TRUE(r.LowHz <= hz && hz <= r.HighHz) << hz;
        // A tick's expected y scales its distance below HighHz to the raster's height. With the
        // chain's band of 7095984.375 to 7103984.375 Hz and 256 rows, 7100000 Hz lies 3984.375 /
        // 8000 × 256 = 127.5 below the raster's top.
        EXPECT_NEAR(y, r.Y + (r.HighHz - hz) / (r.HighHz - r.LowHz) * r.Height, 1.0) << hz;
        if (i > 0) {
            EXPECT_LT(hz, ticks[i - 1].second) << "in order";
            EXPECT_GE(y - ticks[i - 1].first, 12) << "labels of 10 px apart";
        }
    }
    // Every text element of exactly this form, with numbers or times alone, is a label checked in
    // document order against the one before it.
    const std::regex label("<text x=\"([0-9]+)\" y=\"[0-9]+\" text-anchor=\"(middle|start|end)\">([0-9:.]+)</text>");
    double lastRight = -1;
    for (auto it = std::sregex_iterator(exit.out.begin(), exit.out.end(), label); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]);
        const double width = TextWidth((*it)[3].str(), 12);
        // The left edge follows text-anchor: x is the middle, the right end or the left end of a
        // label as wide as TextWidth gives at 12.
        const double left = (*it)[2] == "middle" ? x - width / 2 : (*it)[2] == "end" ? x - width : x;
        // lastRight starts at -1, so a first label at x 0 passes; every later label must start
        // right of the previous label's end.
        EXPECT_GT(left, lastRight) << (*it)[3] << " runs into the label before it";
        lastRight = left + width;
    }
    // The chain's session ends when b's 8000 frames end. b starts 1500 ms after the sample's
    // 14:03:09.045 and lasts 1 s, so it ends at 14:03:11.545; the caption must still hold that
    // end.
    EXPECT_NE(exit.out.find("to 2021-04-17 14:03:11.545</text>"), std::string::npos) << "the caption is cut";
}

// A tone's brightest pixel, read back through the colour bar, is its
// amplitude in dBFS within a dB.
std::function<void(const Exit&)> ToneReads(double amplitude) {
    return [amplitude](const Exit& exit) {
        const std::vector<Raster> rasters = Rasters(exit.out);
        ASSERT_EQ(rasters.size(), 1u);
        const ColourBar bar = BarOf(exit.out);
        // The bar's 256 indices rise left to right up to 255, so each colour index lies at one
        // column and DbOf's first-match search finds it.
        ASSERT_EQ(bar.Pixels.Width, 256);
        EXPECT_TRUE(std::is_sorted(bar.Pixels.Index.begin(), bar.Pixels.Index.end())) << "low on the left";
        EXPECT_EQ(bar.Pixels.Index.back(), 255);
        const Raster& r = rasters[0];
        // The middle column lies inside the tone's one second, away from the recording's ends.
        const int column = r.Width / 2;
        // The amplitude is a fraction of full scale. 0.8 expects 20 log10 0.8 = -1.94 dBFS, 0.8 ×
        // 0.95 expects -2.38 and 0.8 × 100 / 128 expects -4.08.
        EXPECT_NEAR(bar.DbOf(r.At(column, r.Brightest(column))), 20 * std::log10(amplitude), 1.0);
    };
}

// Timed is declared ahead so that LazyTone, HalfSilent and WithBurst, which come before its
// definition, can call it.
Bytes Timed(Bytes bytes, int startMs, const std::string& next);

// A tone recording placed in time, made when its row first reads it: the
// tables are built in every test process, under an emulator too.
SharedBytes LazyTone(const ToneForm& form, double offsetHz, int frames, int startMs = 0, const std::string& next = "") {
    // The lambda copies form, offsetHz, frames, startMs and next, so it needs none of
    // WaterfallCases' locals when it runs.
    return SharedBytes([=] { return Timed(ToneRecording(form, kRate, kCentre, offsetHz, frames), startMs, next); });
}

// Half a second of digital silence, then half a second of noise, of 16-bit I/Q.
Bytes HalfSilent() {
    // 8000 frames at 8000 a second make one second. Its 4-byte frames put 32000 bytes after the
    // header, all overwritten below.
    Bytes bytes = ToneRecording({"i16 I/Q", 1, 2, 16}, kRate, kCentre, 1000, 8000);
    // A fixed seed gives the same noise on each run, so the row's picture does not vary.
    std::uint32_t state = 12345;
    for (std::size_t i = HeaderSize; i + 1 < bytes.size(); i += 2) {
        state = state * 1664525u + 1013904223u;
        // The first 16000 bytes, 4000 frames or half a second, are zero. The rest take state's top
        // 10 bits, 0 to 1023, less 512, so -512 to 511.
        const auto value = static_cast<std::int16_t>(i < HeaderSize + 16000 ? 0 : static_cast<int>(state >> 22) - 512);
        // Samples are written little-endian, low byte first.
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
        bytes[i + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
    }
    return Timed(bytes, 0, "");
}

// Ten seconds of faint noise with a burst of 50 ms at +1000 Hz five seconds
// in, at full scale, 16-bit I/Q.
Bytes WithBurst() {
    // The +1000 Hz tone that ToneRecording writes is kept only in the burst; every other sample is
    // replaced by noise.
    Bytes bytes = ToneRecording({"i16 I/Q", 1, 2, 16}, kRate, kCentre, 1000, 10 * kRate);
    std::uint32_t state = 99;
    for (std::size_t frame = 0; frame < 10 * kRate; ++frame) {
        // The burst is frames 40000 to 40399: it starts 5 s in and lasts kRate / 20 = 400 frames,
        // 50 ms.
        const bool burst = frame >= 5 * kRate && frame < 5 * kRate + kRate / 20;
        for (std::size_t channel = 0; channel < 2; ++channel) {
            const std::size_t at = HeaderSize + frame * 4 + channel * 2;
            state = state * 1664525u + 1013904223u;
            // state's top 4 bits, 0 to 15, less 8, give noise from -8 to 7. That is near 8 / 32768
            // of full scale, about 72 dB below it.
            const int noise = static_cast<int>(state >> 28) - 8;
            // A burst sample is read back from its bytes as a signed 16-bit value and written back
            // unchanged.
            const int value = burst ? static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8) : noise;
            bytes[at] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) & 0xFF);
            bytes[at + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(value) >> 8);
        }
    }
    return Timed(bytes, 0, "");
}

// A tone recording placed in time: StartTime startMs after the sample's
// start, StopTime at its samples' end, naming next.
Bytes Timed(Bytes bytes, int startMs, const std::string& next) {
    RecordingHeader header{};
    // HeaderBytes gives the RecordingHeader as bytes. The header is copied in, three fields are
    // set, and it is copied back over the first HeaderSize bytes.
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(HeaderSize), HeaderBytes(header));
    // frames counts whole blocks after the first 316 bytes, BlockAlign bytes a frame.
    const std::int64_t frames = (static_cast<std::int64_t>(bytes.size()) - 316) / header.Fmt.BlockAlign.Get();
    const auto start = sample::SampleStart() + std::chrono::milliseconds{startMs};
    sample::SetTime(header.Auxi.StartTime, start);
    // StopTime is start plus frames × 1000 / SampleRate ms, rounded down to whole milliseconds, in
    // 64 bits. 8000 frames at 8000 Hz end 1000 ms after StartTime; one frame ends 0 ms after it.
    sample::SetTime(header.Auxi.StopTime, start + std::chrono::milliseconds{frames * 1000 / header.Fmt.SampleRate.Get()});
    // NextFileName is written within its own size; an empty next names no following file.
    sample::SetText(header.Auxi.NextFileName, sizeof header.Auxi.NextFileName, next);
    std::copy(HeaderBytes(header), HeaderBytes(header) + HeaderSize, bytes.begin());
    return bytes;
}

Bytes WithFormat(Bytes bytes, int audioFormat, int blockAlign) {
    // Bytes 20 and 32 are the low bytes of the WAV header's little-endian audio format and block
    // align. Only those bytes change, which is enough for the rows' values 2, 1, 4 and 0.
    bytes[20] = static_cast<std::uint8_t>(audioFormat);
    bytes[32] = static_cast<std::uint8_t>(blockAlign);
    return bytes;
}

// A recording of the sample's header and size bytes of zeros, never written
// (sparse): made in the row's folder before the tool starts.
std::function<void()> Sparse(const std::string& name, std::uint64_t size) {
    return [name, size] {
        // The one-frame recording's header gives a StopTime 0 ms after StartTime, however large
        // the file is grown.
        WriteFileRaw(name, Timed(ToneRecording({"i16 I/Q", 1, 2, 16}, kRate, kCentre, 1000, 1), 0, ""));
        // resize_file extends the file with zero bytes, which read as digital silence. name is
        // relative, so the file lands in the current folder.
        fs::resize_file(name, size);
    };
}

std::vector<Case> WaterfallCases() {
    const RowKit kit = MakeRowKit();
    const ToneForm iq{"i16 I/Q", 1, 2, 16};
    const ToneForm real{"i16 real", 1, 1, 16};
    // A chain of two seconds with half a second between: +1000 Hz, then -1000 Hz.
    const std::vector<File> chain = {{"d/a.wav", LazyTone(iq, 1000, 8000, 0, "b.wav"), {}},
                                     {"d/b.wav", LazyTone(iq, -1000, 8000, 1500), {}}};
    Bytes cut = Timed(ToneRecording(iq, kRate, kCentre, 1000, 4000, 3), 0, "");
    // The row expects exit 130, which is 128 plus SIGINT's number 2.
    Limits interrupted = InterruptedAfter(400, SIGINT);
    // 2 << 30 bytes is 2 GiB of zeros behind a one-frame header.
    interrupted.before = Sparse("big.wav", std::uint64_t{2} << 30);
    Limits night;
    // The night folder gets the signal session the README row draws; ASSERT_TRUE ends the setup if
    // it cannot be written.
    night.before = [] {
        fs::create_directory("night");
        ASSERT_TRUE(sample::WriteSignalSession("night"));
    };
    Limits hour;  // an hour of 8000 frames a second of 16-bit I/Q, a hole (digital silence)
    hour.before = [] {
        // The header starts from a one-frame recording; StopTime is then moved an hour on, and the
        // file is grown to match.
        Bytes bytes = Timed(ToneRecording({"i16 I/Q", 1, 2, 16}, kRate, kCentre, 1000, 1), 0, "");
        RecordingHeader header{};
        std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(HeaderSize), HeaderBytes(header));
        sample::SetTime(header.Auxi.StopTime, sample::SampleStart() + std::chrono::hours{1});
        std::copy(HeaderBytes(header), HeaderBytes(header) + HeaderSize, bytes.begin());
        WriteFileRaw("hour.wav", bytes);
        // 3600 × 8000 × 4 is 115,200,000 bytes of zero frames after the first 316 bytes.
        fs::resize_file("hour.wav", 3600ULL * kRate * 4 + 316);
    };
    Limits huge;
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' shadow memory is no measure of the tool's, and their
    // speed no time for 4 GiB: a quarter GiB, read whole, there.
    huge.before = Sparse("huge.wav", (std::uint64_t{1} << 28) + 316);
    // kMeasured decides whether the 4 GiB row checks the children's peak memory.
    constexpr bool kMeasured = false;
#else
    // (4 << 30) + 316 bytes is 4 GiB of zero frames after the first 316 bytes.
    huge.before = Sparse("huge.wav", (std::uint64_t{4} << 30) + 316);
    constexpr bool kMeasured = true;
#endif
    const Case rows[] = {
        {"each tone in its row on the picture's raster, the gap between two files empty", Where::Everywhere, chain,
         {"--waterfall", "--width", "50", "--fft", "256", "d"}, 0, "*", "*", {},
         [](const Exit& exit) {
             // The chain's two files and the gap between them are drawn in one strip.
             const std::vector<Raster> rasters = Rasters(exit.out);
             ASSERT_EQ(rasters.size(), 1u);
             const Raster& r = rasters[0];
             // The outer edges of the outer bins of 31.25 Hz, each centred on its frequency.
             EXPECT_EQ(r.LowHz, kCentre - kRate / 2 - 15.625);
             EXPECT_EQ(r.HighHz, kCentre + kRate / 2 - 15.625);
             ASSERT_EQ(r.Width, 50);
             // 256 rows, one for each bin of the FFT of 256.
             ASSERT_EQ(r.Height, 256);
             // 50 ms a column: a in 0 to 19, nothing in 20 to 29, b in 30 to 49.
             // Rows of 31.25 Hz from +4000 Hz down: +1000 Hz is row 95, -1000 Hz row 159.
             for (int c = 0; c < 50; ++c) {
                 // Brightest gives -1 for an empty column. A tone may spread one row either side,
                 // hence the tolerance of 1.
                 const int row = r.Brightest(c);
                 if (c < 20) {
                     EXPECT_LE(std::abs(row - 95), 1) << "column " << c;
                 } else if (c < 30) {
                     EXPECT_EQ(row, -1) << "column " << c << " lies in the gap";
                 } else {
                     EXPECT_LE(std::abs(row - 159), 1) << "column " << c;
                 }
             }
             // 16000 frames of 4 bytes, 64000 bytes, print as 0.1 MB; 2.5 s prints as 0.00 hours.
             EXPECT_NE(exit.err.find("waterfall: 2 files drawn, 0.00 hours, 0.1 MB read"), std::string::npos) << exit.err;
         }},
        {"a real signal: its positive half, its tone at its frequency, and its label says so", Where::Everywhere,
         {{"r.wav", LazyTone(real, 1000, 8000), {}}},
         {"-q", "--waterfall", "--fft", "256", "r.wav"}, 0, "*", "",
         {},
         [](const Exit& exit) {
             const std::vector<Raster> rasters = Rasters(exit.out);
             ASSERT_EQ(rasters.size(), 1u);
             // A real signal's strip starts half a bin below the centre with its negative half
             // left out, so it has 128 rows of 31.25 Hz.
             EXPECT_EQ(rasters[0].LowHz, kCentre - 15.625);
             EXPECT_EQ(rasters[0].Height, 128);
             // The top edge stays at kCentre + 3984.375 Hz, so +1000 Hz falls in row 95, as in the
             // I/Q strip.
             EXPECT_LE(std::abs(rasters[0].Brightest(rasters[0].Width / 2) - 95), 1);
             EXPECT_NE(exit.out.find("r.wav (real: positive half)"), std::string::npos);
         }},
        {"each tone sits in the middle of its row", Where::Everywhere, chain,
         {"-q", "--waterfall", "--width", "50", "--fft", "256", "d"}, 0, "*", "", {},
         [](const Exit& exit) {
             // at(0) throws if there is no strip, so the row fails instead of reading past the
             // vector.
             const Raster r = Rasters(exit.out).at(0);
             const double row = (r.HighHz - r.LowHz) / r.Height;
             // The centre of row 95 is 7103984.375 - 95.5 × 31.25 = 7101000 Hz exactly. Column 5
             // lies in a's tone; column 45 lies in b's, at row 159 for 7099000 Hz.
             EXPECT_DOUBLE_EQ(r.HighHz - (r.Brightest(5) + 0.5) * row, kCentre + 1000);
             EXPECT_DOUBLE_EQ(r.HighHz - (r.Brightest(45) + 0.5) * row, kCentre - 1000);
         }},
        {"the scales read at 300 columns", Where::Everywhere, chain, {"-q", "--waterfall", "--width", "300", "d"}, 0, "*",
         "", {}, ScalesRead},
        {"the scales read at 600 columns", Where::Everywhere, chain, {"-q", "--waterfall", "--width", "600", "d"}, 0, "*",
         "", {}, ScalesRead},
        {"the scales read at 1600 columns", Where::Everywhere, chain, {"-q", "--waterfall", "d"}, 0, "*", "", {},
         ScalesRead},
        {"the scales read at 4000 columns", Where::Everywhere, chain, {"-q", "--waterfall", "--width", "4000", "d"}, 0,
         "*", "", {}, ScalesRead},
        {"a tone of 8-bit I/Q reads its amplitude in dBFS", Where::Everywhere,
         {{"t.wav", LazyTone({"u8 I/Q", 1, 2, 8}, 1000, 8000), {}}},
         {"-q", "--waterfall", "--fft", "256", "t.wav"}, 0, "*", "", {}, ToneReads(0.8 * 100 / 128)},
        {"a tone of 24-bit real samples reads its amplitude in dBFS", Where::Everywhere,
         {{"t.wav", LazyTone({"i24 real", 1, 1, 24}, 1000, 8000), {}}},
         {"-q", "--waterfall", "--fft", "256", "t.wav"}, 0, "*", "", {}, ToneReads(0.8 * 0.95)},
        {"a tone of float I/Q reads its amplitude in dBFS", Where::Everywhere,
         {{"t.wav", LazyTone({"f32 I/Q", 3, 2, 32}, 1000, 8000), {}}},
         {"-q", "--waterfall", "--fft", "256", "t.wav"}, 0, "*", "", {}, ToneReads(0.8)},
        {"digital silence is left blank and out of the scale, and counted", Where::Everywhere,
         {{"s.wav", SharedBytes(HalfSilent), {}}}, {"--waterfall", "--width", "20", "s.wav"}, 0, "*", "*", {},
         [](const Exit& exit) {
             // 20 columns over one second are 50 ms each. Column 2 covers 100 to 150 ms, in the
             // silent half; column 17 covers 850 to 900 ms, in the noise.
             const Raster r = Rasters(exit.out).at(0);
             EXPECT_EQ(r.Brightest(2), -1) << "silence drawn";
             EXPECT_NE(r.Brightest(17), -1);
             // Silence left out of the scale must not drag its low end down; the noise half sits
             // near 512 / 32768 of full scale.
             EXPECT_GT(BarOf(exit.out).LowDb, -120) << "the scale starts near the noise";
             EXPECT_NE(exit.err.find("0.00 hours of digital silence, not drawn"), std::string::npos) << exit.err;
         }},
        {"--fft 65536 in 256 rows in bounded memory, its narrow carrier shown", Where::Direct,
         {{"t.wav", LazyTone({"i16 I/Q", 1, 2, 16}, 1000, 4 * 65536), {}}},
         {"-q", "--waterfall", "--fft", "65536", "--height", "256", "--width", "64", "t.wav"}, 0, "*", "", {},
         [](const Exit& exit) {
             // 4 × 65536 frames make four FFT frames, 32.768 s at 8000 a second. The 256 rows
             // gather 65536 / 256 = 256 bins each, 31.25 Hz a row.
             const Raster r = Rasters(exit.out).at(0);
             EXPECT_EQ(r.Height, 256);
             // +1000 Hz of a band of 8000 Hz, one bin of 65536, in row 95 of 256 from the top
             // (its centre 1015.6 Hz), at its level.
             EXPECT_EQ(r.Brightest(r.Width / 2), 95);
             EXPECT_NEAR(BarOf(exit.out).DbOf(r.At(r.Width / 2, 95)), 20 * std::log10(0.8 * 0.95), 1.0);
             rusage usage{};
             // getrusage with RUSAGE_CHILDREN reports, in KiB on Linux, the peak resident size of
             // the largest child this test process has waited for. So the bound of 300 MiB covers
             // every tool run before it too.
             getrusage(RUSAGE_CHILDREN, &usage);
             EXPECT_LT(usage.ru_maxrss, 300 * 1024) << "KiB at most";
         }},
        {"a window of 200 ms and 1 kHz draws a 50 ms burst a column a frame, in its row", Where::Everywhere,
         {{"b.wav", SharedBytes(WithBurst), {}}},
         {"--waterfall", "--fft", "64", "--width", "25", "--span", "2021-04-17T14:03:13.945..2021-04-17T14:03:14.145",
          "--band", "7100500:7101500", "b.wav"},
         0, "*", "*", {},
         [](const Exit& exit) {
             // The band 7100500 to 7101500 at bins of 8000 / 64 = 125 Hz holds the 9 bins centred
             // from +500 to +1500 Hz. +1000 Hz is the fifth from the top, row 4.
             const Raster r = Rasters(exit.out).at(0);
             // Bins of 125 Hz centred from +1500 Hz down to +500 Hz: 9 rows, +1000 Hz the fifth.
             ASSERT_EQ(r.Height, 9);
             EXPECT_EQ(r.HighHz, kCentre + 1500 + 62.5);
             EXPECT_EQ(r.LowHz, kCentre + 500 - 62.5);
             // 8 ms a frame and a column from 4.9 s: the burst from 5.0 to 5.05 s in columns 12 to 18.
             ASSERT_EQ(r.Width, 25);
             const ColourBar bar = BarOf(exit.out);
             for (int c = 0; c < 25; ++c) {
                 if (c >= 13 && c <= 17) {  // wholly inside: at its level
                     EXPECT_EQ(r.Brightest(c), 4) << "column " << c;
                     EXPECT_NEAR(bar.DbOf(r.At(c, 4)), 20 * std::log10(0.8 * 0.95), 1.0) << "column " << c;
                 } else if (c < 12 || c > 18) {  // the noise, 70 dB down
                     // The noise, about 72 dB below full scale, must read below -60 dBFS.
                     EXPECT_LT(bar.DbOf(r.At(c, 4)), -60) << "column " << c;
                 }
             }
             // 200 ms of 4-byte frames at 8000 a second is 6400 bytes, printed as 0.0 MB.
             EXPECT_NE(exit.err.find("0.00 hours, 0.0 MB read"), std::string::npos) << exit.err;
         }},
        {"a minute of an hour costs a minute's reading", Where::Everywhere, {},
         {"-q", "--waterfall", "--span", "2021-04-17T14:33:09..2021-04-17T14:34:09", "hour.wav"}, 0, "*", "", hour,
         [](const Exit& exit) {
             // The window opens 45 ms short of 30 minutes into the hour and lasts one minute. The
             // hour's zeros are digital silence, so every pixel stays 0.
             const Raster r = Rasters(exit.out).at(0);
             EXPECT_EQ(std::count(r.Index.begin(), r.Index.end(), 0), r.Width * r.Height) << "its hole is silence";
         }},
        {"... and says so", Where::Everywhere, {},
         {"--waterfall", "--span", "2021-04-17T14:33:09..2021-04-17T14:34:09", "hour.wav"}, 0, "*", "*", hour,
         [](const Exit& exit) {
             // One minute of 8000 4-byte frames a second is 1,920,000 bytes, 1.9 MB. It is also
             // 0.0167 hours, printed as 0.02.
             EXPECT_NE(exit.err.find("waterfall: 1 file drawn, 0.02 hours, 1.9 MB read"), std::string::npos) << exit.err;
         }},
        {"a window of the whole calendar on the narrowest frame", Where::Everywhere, chain,
         {"-q", "--waterfall", "--width", "16", "--span", "1601-01-01T00:00:00..30827-12-31T23:59:59", "d"}, 0, "*", "",
         {}, [](const Exit& exit) { EXPECT_EQ(Rasters(exit.out).size(), 1u); }},
        {"a window outside the session is refused and names its span", Where::Everywhere, chain,
         {"--waterfall", "--span", "2021-04-18T00:00:00..2021-04-18T00:01:00", "d"}, 1, "",
         "kalimber: the window lies outside the session: the session runs from 2021-04-17 14:03:09.045 to 2021-04-17 "
         "14:03:11.545; nothing is drawn\n"},
        {"a band outside the session is refused and names its bands", Where::Everywhere, chain,
         {"--waterfall", "--band", "7.2M:7.3M", "d"}, 1, "",
         "kalimber: no recording of the window holds the band 7200.000 to 7300.000 kHz; the session runs from "
         "2021-04-17 14:03:09.045 to 2021-04-17 14:03:11.545, its recordings hold 7096.000 to 7104.000 kHz; nothing "
         "is drawn\n"},
        {"--span needs --waterfall", Where::Everywhere, {}, {"--span", "2021-04-17T14:33:00..2021-04-17T14:34:00", "a.wav"},
         2, "", "kalimber: --span needs --waterfall\n" + kit.usageHint},
        {"--span takes FROM..TO", Where::Everywhere, {}, {"--waterfall", "--span", "14:33..14:34", "a.wav"}, 2, "",
         "kalimber: --span: '14:33..14:34' is not FROM..TO, two times YYYY-MM-DDTHH:MM:SS[.mmm] on real dates\n" +
             kit.usageHint},
        {"--band needs --cut or --waterfall", Where::Everywhere, {}, {"--band", "7M:7.1M", "a.wav"}, 2, "",
         "kalimber: --band needs --cut or --waterfall\n" + kit.usageHint},
        {"--no-follow draws the file given alone", Where::Everywhere, chain,
         {"--waterfall", "--no-follow", "--width", "50", "--fft", "256", "d/a.wav"}, 0, "*", "*", {},
         [](const Exit& exit) {
             // d/a.wav alone is one file in one chain, though its header names b.wav.
             EXPECT_NE(exit.out.find(">1 file, 1 chain, 0 breaks<"), std::string::npos);
             EXPECT_EQ(Rasters(exit.out).size(), 1u);
             EXPECT_NE(exit.err.find("waterfall: 1 file drawn"), std::string::npos) << exit.err;
         }},
        {"--svg --no-follow too", Where::Everywhere, chain, {"--svg", "--no-follow", "d/b.wav"}, 0, "*", "", {},
         [](const Exit& exit) { EXPECT_NE(exit.out.find(">1 file, 1 chain, 0 breaks<"), std::string::npos); }},
        {"--no-follow goes with a picture alone", Where::Everywhere, {}, {"--no-follow", "--chain", "a.wav"}, 2, "",
         "kalimber: --no-follow draws the files given alone; it goes with --svg or --waterfall\n" + kit.usageHint},
        {"--height takes a whole number of rows", Where::Everywhere, {}, {"--waterfall", "--height", "8", "a.wav"}, 2, "",
         "kalimber: --height: '8' is not a whole number of rows from 16 to 4096\n" + kit.usageHint},
        {"--height needs --waterfall", Where::Everywhere, {}, {"--height", "100", "a.wav"}, 2, "",
         "kalimber: --height needs --waterfall\n" + kit.usageHint},
        {"files that cannot be drawn are named and left out, the rest drawn", Where::Everywhere,
         {{"d/a.wav", WithFormat(Timed(ToneRecording(iq, kRate, kCentre, 1000, 800), 0, ""), 2, 4), {}},
          {"d/b.wav", WithFormat(Timed(ToneRecording(iq, kRate, kCentre, 1000, 800), 200, ""), 1, 0), {}},
          {"d/c.wav", cut, {}},
          {"d/d.wav", Timed(ToneRecording({"f32 I/Q", 3, 2, 32}, kRate, kCentre, 1000, 800, 0, {5, 6}), 600, ""), {}}},
         {"--waterfall", "--fft", "64", "d"}, 1, "*", "*", {},
         [sep = kit.sep](const Exit& exit) {
             // The lambda copies kit.sep, the separator the tool prints between folder and file,
             // since kit is gone when the row runs.
             EXPECT_NE(exit.err.find("kalimber: d" + sep + "a.wav: not drawn: audio format 2"), std::string::npos) << exit.err;
             EXPECT_NE(exit.err.find("kalimber: d" + sep + "b.wav: not drawn: a block align of 0"), std::string::npos);
             // With a and b left out, c and d are the 2 files drawn, and they give two strips.
             EXPECT_NE(exit.err.find("2 files drawn"), std::string::npos);
             EXPECT_NE(exit.err.find("4 samples not finite or past 2^40, left out"), std::string::npos);
             EXPECT_EQ(Rasters(exit.out).size(), 2u);
             EXPECT_NE(exit.out.find("Not drawn: 2 files"), std::string::npos);
         }},
        {"a picture that bounded memory cannot hold is refused before a sample is read", Where::Everywhere, chain,
         {"--waterfall", "--fft", "65536", "--width", "65536", "--height", "4096", "d"}, 1, "",
         "kalimber: the waterfall would hold 268 million points (1 strip of 65536 columns by 4096 rows), more than "
         "134 million: give a smaller --width or --height\n"},
        {"--waterfall to a full disk", Where::LinuxOnly, chain, {"-q", "--waterfall", "d"}, 1, "",
         "kalimber: standard output: No space left on device\n", OutputTo(Output::DevFull)},
        {"Ctrl-C ends a waterfall with 130 and no half picture", Where::Direct, {}, {"--waterfall", "big.wav"}, 130, "",
         "*", interrupted},
        {"a 4 GiB recording in bounded memory", Where::Direct, {}, {"-q", "--waterfall", "--fft", "4096", "huge.wav"}, 0,
         "*", "", huge,
         [](const Exit& exit) {
             // huge.wav gives one strip; the children's peak memory is checked only when kMeasured
             // holds.
             EXPECT_EQ(Rasters(exit.out).size(), 1u);
             rusage usage{};
             getrusage(RUSAGE_CHILDREN, &usage);
             if (kMeasured) {
                 // 200 × 1024 KiB is 200 MiB for a file of 4 GiB.
                 EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "KiB at most";
             }
         }},
        {"the README's waterfall of the signal night, made by the command it shows", Where::Direct, {},
         {"--waterfall", "--width", "600", "--fft", "128", "night"}, 1, "*", "*", night,
         [](const Exit& exit) {
             // Carriage returns and pixel data are removed from both sides, so the rest of the SVG
             // must match the README's picture text for text.
             EXPECT_EQ(WithoutPixels(WithoutCr(exit.out)), WithoutPixels(SourceText("docs/waterfall.svg")));
             // The summary names 8 files, 0.07 hours and 23.6 MB read, though the row expects exit
             // 1.
             EXPECT_NE(exit.err.find("waterfall: 8 files drawn, 0.07 hours, 23.6 MB read"), std::string::npos) << exit.err;
         }},
        {"--fft takes a power of two", Where::Everywhere, {}, {"--waterfall", "--fft", "100", "a.wav"}, 2, "",
         "kalimber: --fft: '100' is not a power of two from 64 to 65536\n" + kit.usageHint},
        {"--width takes a whole number of columns", Where::Everywhere, {}, {"--waterfall", "--width", "8", "a.wav"}, 2,
         "", "kalimber: --width: '8' is not a whole number of columns from 16 to 65536\n" + kit.usageHint},
        {"--db takes LOW:HIGH", Where::Everywhere, {}, {"--waterfall", "--db", "-20:-90", "a.wav"}, 2, "",
         "kalimber: --db: '-20:-90' is not LOW:HIGH, two numbers of dB with LOW below HIGH\n" + kit.usageHint},
        {"--peak needs --waterfall", Where::Everywhere, {}, {"--peak", "a.wav"}, 2, "",
         "kalimber: --peak needs --waterfall\n" + kit.usageHint},
        {"--waterfall with --json", Where::Everywhere, {}, {"--waterfall", "--json", "a.wav"}, 2, "",
         "kalimber: --waterfall draws the session from its samples; --json does not go with it\n" + kit.usageHint},
    };
    // The rows are copied from the array into the vector that ValuesIn reads.
    return {std::begin(rows), std::end(rows)};
}

// Each Case becomes one run of CommandLineRow, named by RowName, under the prefix Waterfall.
INSTANTIATE_TEST_SUITE_P(Waterfall, CommandLineRow, ::testing::ValuesIn(WaterfallCases()), RowName);

}  // namespace
}  // namespace kalimber::test
