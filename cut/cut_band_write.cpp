// A band cut's parts written: the recordings' frames decoded, mixed, filtered
// and decimated, held as floats, made 16-bit with one gain, then named.
#include "cut/cut_write.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>

#include "cut/band_filter.h"
#include "platform/platform.h"
#include "platform/write_guard.h"
#include "spectrum/sample_form.h"

namespace kalimber::cut {
namespace {

// A band cut's output as the new parts lay it out: floats first, each part's
// frames after its header; 16-bit parts are made from them at the end, with
// the one gain that keeps every sample of the cut from clipping.
struct BandOut {
    // One new file for each part, indexed like Parts; Current picks the one being written.
    std::vector<NewFile>& Files;
    const std::vector<Part>& Parts;
    // Frames in one unit of the recording's block mode: a part holds Units * UnitFrames frames.
    std::int64_t UnitFrames = 1;
    std::size_t Current = 0;  // the part being written
    std::int64_t InPart = 0;  // frames of the part written
    // Starts as the sum of every part's frames, so outputs beyond the last part's end are never
    // written.
    std::int64_t Left = 0;    // frames the cut still takes
    float Peak = 0;
    std::vector<std::uint8_t> Bytes;
};

bool PutFloats(BandOut& band, const std::vector<std::complex<float>>& samples, std::string& error) {
    std::size_t at = 0;
    while (at < samples.size() && band.Left > 0) {
        // Frames the current part still takes: with Units 3 and UnitFrames 1024 the part holds
        // 3072, so at InPart 3000 the room is 72.
        const std::int64_t room = band.Parts[band.Current].Units * band.UnitFrames - band.InPart;
        // The smallest of the three, so one write never crosses the end of a part or of the cut.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
            {room, band.Left, static_cast<std::int64_t>(samples.size() - at)}));
        band.Bytes.resize(n * 8);
        for (std::size_t i = 0; i < n; ++i) {
            const float parts[2] = {samples[at + i].real(), samples[at + i].imag()};
            for (int k = 0; k < 2; ++k) {
                // NaN and infinities count as 0 here, so they cannot make the gain NaN or zero;
                // MakeShorts also writes them as 0.
                band.Peak = std::max(band.Peak, std::isfinite(parts[k]) ? std::fabs(parts[k]) : 0.0f);
                std::uint32_t bits = 0;
                // The bits are copied out with memcpy and stored low byte first, so the file is
                // little-endian on any host.
                std::memcpy(&bits, &parts[k], 4);
                for (int b = 0; b < 4; ++b) {
                    band.Bytes[i * 8 + static_cast<std::size_t>(k) * 4 + static_cast<std::size_t>(b)] =
                        static_cast<std::uint8_t>(bits >> (8 * b));
                }
            }
        }
        // Floats always sit 8 bytes a frame after the header, even for a cut that ends as 16-bit,
        // because MakeShorts compacts them later.
        if (!WriteNewFile(band.Files[band.Current], CutHeaderBytes + band.InPart * 8, band.Bytes.data(), band.Bytes.size(),
                          error)) {
            return false;
        }
        at += n;
        band.InPart += static_cast<std::int64_t>(n);
        band.Left -= static_cast<std::int64_t>(n);
        // The last part is never left: once it fills, Left is 0 and the loop ends.
        if (band.InPart == band.Parts[band.Current].Units * band.UnitFrames && band.Current + 1 < band.Parts.size()) {
            ++band.Current;
            band.InPart = 0;
        }
    }
    return true;
}

// The part's floats made 16-bit in place, front to back: each write lands
// behind what is still to be read.
bool MakeShorts(NewFile& file, std::int64_t frames, double gain, std::string& error) {
    // 65536 frames a step: 512 KiB read and 256 KiB written each time.
    constexpr std::int64_t Step = 1 << 16;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
    for (std::int64_t done = 0; done < frames; done += Step) {
        const std::int64_t n = std::min(Step, frames - done);
        in.resize(static_cast<std::size_t>(n) * 8);
        out.resize(static_cast<std::size_t>(n) * 4);
        if (!ReadNewFile(file, CutHeaderBytes + done * 8, in.data(), in.size(), error)) {
            return false;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) * 2; ++i) {
            std::uint32_t bits = 0;
            for (int b = 0; b < 4; ++b) {
                // The bytes are put together low first, matching the order PutFloats wrote them
                // in.
                bits |= static_cast<std::uint32_t>(in[i * 4 + static_cast<std::size_t>(b)]) << (8 * b);
            }
            float value = 0;
            std::memcpy(&value, &bits, 4);
            // A float of 1.0 maps to 32768 before the gain: 0.5 with gain 1 gives 16384.
            const double product = static_cast<double>(value) * 32768.0 * gain;
            const double scaled = std::isfinite(product) ? std::nearbyint(product) : 0.0;
            // Clamped before the cast, so no out-of-range double is ever converted to int16.
            const auto sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
            // The two's-complement bits are stored low byte first.
            const auto raw = static_cast<std::uint16_t>(sample);
            out[i * 2] = static_cast<std::uint8_t>(raw & 0xFF);
            out[i * 2 + 1] = static_cast<std::uint8_t>(raw >> 8);
        }
        if (!WriteNewFile(file, CutHeaderBytes + done * 4, out.data(), out.size(), error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Writes the band cut in two passes. First it writes every part's header and streams each piece of
// the plan through one band filter, storing the output as floats. Then it flushes the filter,
// works out one gain from the peak and, unless choices.Float, rewrites each part as 16-bit. gain
// is returned to the caller; a non-empty why stops further work and is passed on to FinishParts.
std::string WriteBandCut(const WriteChoices& choices, Console& console, const CutInput& chosen,
                         const CutPlan& plan, const BandPlan& bandPlan, const std::vector<Part>& parts,
                         const std::vector<RecordingHeader>& headers, const std::vector<std::string>& names,
                         double& gain) {
    const std::vector<std::filesystem::path> paths = PathsOf(names);
    std::vector<NewFile> files(parts.size());
    std::vector<SourceFile> sources(chosen.Sources.size());
    const spectrum::SampleForm form = spectrum::FormOf(chosen.Files.front()->Header.Fmt);
    BandOut band{files, parts, chosen.Form.UnitFrames, 0, 0, 0, 0, {}};
    for (const Part& part : parts) {
        // Left is the total number of output frames that the parts hold.
        band.Left += part.Units * chosen.Form.UnitFrames;
    }
    std::string why;
    // The loop stops at the first file that fails to open or take its header, and a non-empty why
    // then also skips all reading.
    for (std::size_t p = 0; p < parts.size() && why.empty(); ++p) {
        std::string error;
        if (!BeginNewFile(paths[p], files[p], error) ||
            !WriteNewFile(files[p], 0, HeaderBytes(headers[p]), HeaderSize, error)) {
            why = names[p] + ": " + error;
        }
    }
    BandFilter filter = StartBandFilter(bandPlan);
    // Progress counts the plan's input bytes, not output frames.
    Progress progress = StartProgress("cutting", static_cast<std::uint64_t>(plan.DataBytes));
    std::int64_t done = 0;
    constexpr std::size_t Frames = 1 << 16;
    std::vector<std::uint8_t> bytes(Frames * static_cast<std::size_t>(form.FrameBytes));
    std::vector<float> decoded(Frames * 2);
    std::vector<std::complex<float>> frames(Frames);
    std::vector<std::complex<float>> out;
    for (const Part& in : plan.Parts) {
        for (const Piece& piece : in.Pieces) {
            // Reading stops on a failure, or once every frame the parts hold is written; any
            // remaining input is left unread.
            if (!why.empty() || band.Left == 0) {
                break;
            }
            std::string error;
            SourceFile* const opened = OpenPiece(sources, chosen, piece, why);
            if (opened == nullptr) {
                break;
            }
            SourceFile& source = *opened;
            const Recording& file = *chosen.Files[piece.Source];
            for (std::int64_t at = 0; at < piece.Length && band.Left > 0;) {
                if (InterruptSignal() != 0) {
                    why = "interrupted";
                    break;
                }
                // Whole input frames only, at most 65536 at a time.
                const std::size_t n = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(Frames), (piece.Length - at) / form.FrameBytes));
                const std::size_t length = n * static_cast<std::size_t>(form.FrameBytes);
                if (!ReadSourceFile(source, piece.Offset + at, bytes.data(), length, error)) {
                    why = file.Text + ": " + error;
                    break;
                }
                spectrum::DecodeFrames(bytes.data(), n, form, decoded.data());
                for (std::size_t i = 0; i < n; ++i) {
                    frames[i] = std::complex<float>(decoded[2 * i], decoded[2 * i + 1]);
                }
                // Cleared first because FeedBandFilter appends to out.
                out.clear();
                FeedBandFilter(filter, frames.data(), n, out);
                if (!PutFloats(band, out, error)) {
                    // PutFloats does not advance on a failed write, so band.Current still names
                    // the file that failed.
                    why = names[band.Current] + ": " + error;
                    break;
                }
                at += static_cast<std::int64_t>(length);
                done += static_cast<std::int64_t>(length);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.Start).count();
                DrawProgressLine(console, progress, BytesProgressLine("cutting", static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(plan.DataBytes), seconds));
            }
        }
    }
    // The filter's delay still holds the last input's outputs, so it is flushed while the parts
    // want more frames.
    if (why.empty() && band.Left > 0) {
        std::string error;
        out.clear();
        FinishBandFilter(filter, out);
        if (!PutFloats(band, out, error)) {
            why = names[band.Current] + ": " + error;
        }
    }
    HideProgress(console);
    // 1.0 of a float is the input's full scale: 32768 in 16 bits.
    gain = band.Peak * 32768.0 > 32767.0 ? 32767.0 / (band.Peak * 32768.0) : 1.0;
    const std::int64_t frameBytes = choices.Float ? 8 : 4;
    // The gain is worked out even for float output, but only the 16-bit pass uses it. A Peak of
    // 2.0 gives 65536 > 32767, so the gain is 32767/65536 ≈ 0.5; a Peak of 0.9 gives 1.
    for (std::size_t p = 0; p < parts.size() && why.empty() && !choices.Float; ++p) {
        std::string error;
        if (InterruptSignal() != 0) {
            why = "interrupted";
        } else if (!MakeShorts(files[p], parts[p].Units * chosen.Form.UnitFrames, gain, error)) {
            why = names[p] + ": " + error;
        }
    }
    // The unit size is given in the final form: 8 bytes a frame for floats, 4 for 16-bit.
    return FinishParts(files, sources, parts, chosen.Form.UnitFrames * frameBytes, names, choices.Force, why);
}

}  // namespace kalimber::cut
