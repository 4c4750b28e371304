// The cut, step by step: the chains of the PATHs read, the one that holds the
// range picked and planned, OUT checked, then each part written and named.
#include "cli/cut_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <cstdio>
#include <set>

#include "cut/band_filter.h"
#include "cut/band_plan.h"
#include "cut/cut_header.h"
#include "cut/cut_plan.h"
#include "header/duration.h"
#include "header/print.h"
#include "platform/new_file.h"
#include "platform/platform.h"
#include "platform/unicode.h"
#include "platform/write_guard.h"
#include "session/calendar.h"
#include "session/chain.h"
#include "session/path_walk.h"
#include "spectrum/sample_form.h"

namespace kalimber {
namespace {

constexpr std::int64_t CopyStep = 64LL << 20;  // between two looks at Ctrl-C and the progress line

std::string TimeAt(std::int64_t ms) {
    const std::optional<TimeStamp> stamp = StampAt(Millis(std::chrono::milliseconds(ms)));
    return stamp ? TimeText(*stamp) : std::to_string(ms);
}

// "+0:02:00.000"
std::string SpanText(std::int64_t ms) {
    char text[48];
    std::snprintf(text, sizeof text, "+%lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                  static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                  static_cast<long long>(ms % 1000));
    return text;
}

// "1566.000 kHz, 12 kHz wide, 5.5 MB"
std::string TuningAndSize(std::uint32_t centre, std::uint32_t width, std::int64_t bytes) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f kHz, %g kHz wide, %.1f MB", centre / 1000.0, width / 1000.0,
                  static_cast<double>(bytes) / 1e6);
    return text;
}

std::string BreakText(const ChainBreak& link) {
    const std::string between = " between " + link.From + " and " + link.To;
    switch (link.Kind) {
        case BreakKind::Gap: return "the gap of " + std::to_string(link.GapMs) + " ms" + between;
        case BreakKind::Overlap: return "the overlap of " + std::to_string(link.GapMs) + " ms" + between;
        case BreakKind::Unreadable: return "the link" + between + ", whose times are no date";
        case BreakKind::Field:
            return link.OfCheck ? "the change of the check from " + link.FromCheck + " to " + link.ToCheck + between
                                : "the change of " + link.Field + " from " + std::to_string(link.FromValue) + " to " +
                                      std::to_string(link.ToValue) + between;
    }
    return "a break" + between;
}

// One chain as the plan sees it, or why it cannot be cut.
struct Candidate {
    const Chain* Files = nullptr;
    std::vector<cut::CutSource> Sources;
    cut::CutForm Form;
    std::string Why;
};

Candidate Describe(const Chain& chain, std::int64_t maxGapMs) {
    Candidate candidate;
    candidate.Files = &chain;
    const Recording& first = chain.Files.front();
    const int frames = FramesPerBlock(first.Header.Orva.Options1);
    candidate.Form.SampleRate = first.Header.Fmt.SampleRate.Get();
    candidate.Form.UnitFrames = frames > 0 ? frames : 1;
    candidate.Form.UnitBytes = first.Header.Fmt.BlockAlign.Get() * candidate.Form.UnitFrames;
    if (first.Header.Fmt.BlockAlign.Get() <= 0 || candidate.Form.SampleRate == 0) {
        candidate.Why = first.Text + " states no block align or sample rate";
        return candidate;
    }
    const ChainSummary summary = CheckChain(chain, maxGapMs);
    for (std::size_t i = 0; i < chain.Files.size(); ++i) {
        const Recording& file = chain.Files[i];
        cut::CutSource source;
        source.Text = file.Text;
        const std::optional<Millis> start = StampInstant(file.Header.Auxi.StartTime);
        if (!start) {
            candidate.Why = file.Text + ": its StartTime is no date and time";
            return candidate;
        }
        if (FramesPerBlock(file.Header.Orva.Options1) != frames || file.Header.Fmt.BlockAlign.Get() != first.Header.Fmt.BlockAlign.Get()) {
            candidate.Why = file.Text + ": its block mode or block align differs from " + first.Text + "'s";
            return candidate;
        }
        source.StartMs = start->time_since_epoch().count();
        source.Units = file.Size > cut::CutHeaderBytes ? (file.Size - cut::CutHeaderBytes) / candidate.Form.UnitBytes : 0;
        for (const ChainBreak& link : summary.Breaks) {
            if (source.JoinBreak.empty() && i + 1 < chain.Files.size() && link.From == file.Text &&
                link.To == chain.Files[i + 1].Text) {
                source.JoinBreak = BreakText(link);
            }
        }
        candidate.Sources.push_back(source);
    }
    return candidate;
}

// What the run read: every chain, and the identity of every file taken in.
struct Session {
    std::vector<Chain> Chains;
    std::set<FileIdentity> Inputs;
    bool Failed = false;
};

Session ReadSession(const CommandLineOptions& options, Console& console) {
    Session session;
    FilesInChains seen;
    const TakeFile take{[&](const FoundPath& found) {
        Recording file = LoadRecording(found);
        if (file.Identity) {
            session.Inputs.insert(*file.Identity);
        }
        return file;
    }, false};
    VisitArguments(options.Paths, [&](const FoundPath& top, bool folder) {
        ChainSet set;
        if (folder) {
            set = options.Recursive ? TreeChains(top, seen, take) : FolderChains(top, seen, take);
        } else {
            FileIdentity identity;
            if (top.Error.empty() && IdentifyPath(top.Path, identity) && seen.count(identity) != 0) {
                return true;
            }
            Recording start = take.Take(top);
            if (!start.Error.empty()) {
                TellError(console, start.Text + ": " + start.Error);
                session.Failed = true;
                return true;
            }
            set = FileChains(std::move(start), seen, take);
        }
        if (!set.Error.empty()) {
            TellError(console, top.Text + ": " + set.Error);
            session.Failed = true;
        }
        for (Chain& chain : set.Chains) {
            session.Chains.push_back(std::move(chain));
        }
        return InterruptSignal() == 0;
    });
    return session;
}

// The parts' names as the user spelled OUT: OUT, then OUT-002.wav ... in its folder.
std::vector<std::string> PartNames(const std::string& out, std::size_t parts) {
    const std::string name = PathText(PathFromText(out).filename());
    const std::string folder = out.substr(0, out.size() - std::min(out.size(), name.size()));
    std::vector<std::string> names;
    for (std::size_t p = 1; p <= parts; ++p) {
        names.push_back(p == 1 ? out : folder + cut::PartName(name, p));
    }
    return names;
}

std::vector<std::filesystem::path> PathsOf(const std::vector<std::string>& names) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& name : names) {
        paths.push_back(PathFromText(name));
    }
    return paths;
}

// OUT and its parts: none an input, none there unless --force.
std::string RefuseOut(const std::vector<std::string>& names, const Session& session, bool force) {
    for (const std::string& name : names) {
        const std::filesystem::path path = PathFromText(name);
        FileIdentity identity;
        const bool there = IdentifyPath(path, identity);
        if (there && session.Inputs.count(identity) != 0) {
            return name + " is one of the recordings cut from";
        }
        std::error_code error;
        const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, error));
        if (exists && !force) {
            return name + " is there already; --force replaces it";
        }
        if (exists && !std::filesystem::is_regular_file(path, error)) {
            return name + " is there and is not a regular file";
        }
    }
    return "";
}

std::string Summary(const std::string& name, const cut::Part& part, const RecordingHeader& header,
                    std::int64_t bytes) {
    return EscapeControls(name) + ": " + TimeAt(part.StartMs) + " " + SpanText(part.StopMs - part.StartMs) +
           ", " + TuningAndSize(header.Auxi.CenterFreq.Get(), header.Auxi.Bandwidth.Get(), bytes);
}

// "cutting 1.2 of 4.0 GB, 850 MB/s, 0:00:03 left"
std::string CopyLine(std::int64_t done, std::int64_t total, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    char text[96];
    if (rate > 0 && done < total) {
        const auto left = static_cast<long long>(static_cast<double>(total - done) / rate);
        std::snprintf(text, sizeof text, "cutting %.1f of %.1f GB, %.0f MB/s, %lld:%02lld:%02lld left",
                      static_cast<double>(done) / 1e9, static_cast<double>(total) / 1e9, rate / 1e6, left / 3600,
                      left / 60 % 60, left % 60);
    } else {
        std::snprintf(text, sizeof text, "cutting %.1f of %.1f GB", static_cast<double>(done) / 1e9,
                      static_cast<double>(total) / 1e9);
    }
    return text;
}

// The files before this one are done with: a chain of thousands of files
// never holds more than one open.
void CloseBefore(std::vector<SourceFile>& sources, std::size_t source) {
    for (std::size_t i = 0; i < source; ++i) {
        CloseSourceFile(sources[i]);
    }
}

// Writes every part under no name, then names them last part first, so that
// OUT appears only when the whole cut is there. Empty, or why not.
std::string WriteParts(const CommandLineOptions& options, Console& console, const Candidate& chosen,
                       const cut::CutPlan& plan, const std::vector<RecordingHeader>& headers,
                       const std::vector<std::string>& names) {
    const std::vector<std::filesystem::path> paths = PathsOf(names);
    std::vector<NewFile> files(plan.Parts.size());
    std::vector<SourceFile> sources(chosen.Sources.size());
    std::int64_t total = 0;
    for (const cut::Part& part : plan.Parts) {
        for (const cut::Piece& piece : part.Pieces) {
            total += piece.Length;
        }
    }
    Progress progress = StartProgress("cutting", static_cast<std::uint64_t>(total));
    std::int64_t done = 0;
    std::string why;
    for (std::size_t p = 0; p < plan.Parts.size() && why.empty(); ++p) {
        std::string error;
        if (!BeginNewFile(paths[p], files[p], error) ||
            !WriteNewFile(files[p], 0, HeaderBytes(headers[p]), HeaderSize, error)) {
            why = names[p] + ": " + error;
            break;
        }
        std::int64_t at = cut::CutHeaderBytes;
        for (const cut::Piece& piece : plan.Parts[p].Pieces) {
            CloseBefore(sources, piece.Source);
            SourceFile& source = sources[piece.Source];
            const Recording& file = chosen.Files->Files[piece.Source];
            if (source.Handle == -1 && !OpenSourceFile(file.Path, source, error)) {
                why = file.Text + ": " + error;
                break;
            }
            for (std::int64_t moved = 0; moved < piece.Length && why.empty();) {
                if (InterruptSignal() != 0) {
                    why = "interrupted";
                    break;
                }
                const std::int64_t step = std::min(CopyStep, piece.Length - moved);
                if (!CopyIntoNewFile(files[p], at, source, piece.Offset + moved, step, error)) {
                    why = names[p] + ": " + error;
                    break;
                }
                at += step;
                moved += step;
                done += step;
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.Start).count();
                DrawProgressLine(console, progress, CopyLine(done, total, seconds));
            }
            if (!why.empty()) {
                break;
            }
        }
        if (why.empty() && InterruptSignal() != 0) {
            why = "interrupted";
        }
    }
    HideProgress(console);
    std::size_t named = plan.Parts.size();
    while (why.empty() && named > 0) {
        std::string error;
        const std::size_t p = named - 1;
        const std::int64_t size = cut::CutHeaderBytes + plan.Parts[p].Units * chosen.Form.UnitBytes;
        if (!NameNewFile(files[p], size, options.Cut.Force, error)) {
            why = names[p] + ": " + error;
            break;
        }
        --named;
    }
    for (NewFile& file : files) {
        DropNewFile(file);
    }
    for (SourceFile& source : sources) {
        CloseSourceFile(source);
    }
    if (!why.empty()) {
        for (std::size_t p = named; p < plan.Parts.size(); ++p) {
            std::error_code ignored;
            std::filesystem::remove(paths[p], ignored);  // a part named before a later one failed
        }
    }
    return why;
}

// A band cut's output as the new parts lay it out: floats first, each part's
// frames after its header; 16-bit parts are made from them at the end, with
// the one gain that keeps every sample of the cut from clipping.
struct BandOut {
    std::vector<NewFile>& Files;
    const std::vector<cut::Part>& Parts;
    std::int64_t UnitFrames = 1;
    std::size_t Part = 0;
    std::int64_t InPart = 0;  // frames of the part written
    std::int64_t Left = 0;    // frames the cut still takes
    float Peak = 0;
    std::vector<std::uint8_t> Bytes;
};

bool PutFloats(BandOut& band, const std::vector<std::complex<float>>& samples, std::string& error) {
    std::size_t at = 0;
    while (at < samples.size() && band.Left > 0) {
        const std::int64_t room = band.Parts[band.Part].Units * band.UnitFrames - band.InPart;
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
            {room, band.Left, static_cast<std::int64_t>(samples.size() - at)}));
        band.Bytes.resize(n * 8);
        for (std::size_t i = 0; i < n; ++i) {
            const float parts[2] = {samples[at + i].real(), samples[at + i].imag()};
            for (int k = 0; k < 2; ++k) {
                band.Peak = std::max(band.Peak, std::fabs(parts[k]));
                std::uint32_t bits = 0;
                std::memcpy(&bits, &parts[k], 4);
                for (int b = 0; b < 4; ++b) {
                    band.Bytes[i * 8 + static_cast<std::size_t>(k) * 4 + static_cast<std::size_t>(b)] =
                        static_cast<std::uint8_t>(bits >> (8 * b));
                }
            }
        }
        if (!WriteNewFile(band.Files[band.Part], cut::CutHeaderBytes + band.InPart * 8, band.Bytes.data(), band.Bytes.size(),
                          error)) {
            return false;
        }
        at += n;
        band.InPart += static_cast<std::int64_t>(n);
        band.Left -= static_cast<std::int64_t>(n);
        if (band.InPart == band.Parts[band.Part].Units * band.UnitFrames && band.Part + 1 < band.Parts.size()) {
            ++band.Part;
            band.InPart = 0;
        }
    }
    return true;
}

// The part's floats made 16-bit in place, front to back: each write lands
// behind what is still to be read.
bool MakeShorts(NewFile& file, std::int64_t frames, double gain, std::string& error) {
    constexpr std::int64_t Step = 1 << 16;
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
    for (std::int64_t done = 0; done < frames; done += Step) {
        const std::int64_t n = std::min(Step, frames - done);
        in.resize(static_cast<std::size_t>(n) * 8);
        out.resize(static_cast<std::size_t>(n) * 4);
        if (!ReadNewFile(file, cut::CutHeaderBytes + done * 8, in.data(), in.size(), error)) {
            return false;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(n) * 2; ++i) {
            std::uint32_t bits = 0;
            for (int b = 0; b < 4; ++b) {
                bits |= static_cast<std::uint32_t>(in[i * 4 + static_cast<std::size_t>(b)]) << (8 * b);
            }
            float value = 0;
            std::memcpy(&value, &bits, 4);
            const double scaled = std::nearbyint(static_cast<double>(value) * 32768.0 * gain);
            const auto sample = static_cast<std::int16_t>(std::clamp(scaled, -32768.0, 32767.0));
            const auto raw = static_cast<std::uint16_t>(sample);
            out[i * 2] = static_cast<std::uint8_t>(raw & 0xFF);
            out[i * 2 + 1] = static_cast<std::uint8_t>(raw >> 8);
        }
        if (!WriteNewFile(file, cut::CutHeaderBytes + done * 4, out.data(), out.size(), error)) {
            return false;
        }
    }
    return true;
}

// Reads the plan's input in order, through the band filter into the parts;
// then makes them 16-bit (unless --float) and names them last first.
std::string WriteBandParts(const CommandLineOptions& options, Console& console, const Candidate& chosen,
                           const cut::CutPlan& plan, const cut::BandPlan& bandPlan, const std::vector<cut::Part>& parts,
                           const std::vector<RecordingHeader>& headers, const std::vector<std::string>& names,
                           double& gain) {
    const std::vector<std::filesystem::path> paths = PathsOf(names);
    std::vector<NewFile> files(parts.size());
    std::vector<SourceFile> sources(chosen.Sources.size());
    const spectrum::SampleForm form = spectrum::FormOf(chosen.Files->Files.front().Header.Fmt);
    BandOut band{files, parts, chosen.Form.UnitFrames, 0, 0, 0, 0, {}};
    for (const cut::Part& part : parts) {
        band.Left += part.Units * chosen.Form.UnitFrames;
    }
    std::string why;
    for (std::size_t p = 0; p < parts.size() && why.empty(); ++p) {
        std::string error;
        if (!BeginNewFile(paths[p], files[p], error) ||
            !WriteNewFile(files[p], 0, HeaderBytes(headers[p]), HeaderSize, error)) {
            why = names[p] + ": " + error;
        }
    }
    cut::BandFilter filter = cut::StartBandFilter(bandPlan);
    Progress progress = StartProgress("cutting", static_cast<std::uint64_t>(plan.DataBytes));
    std::int64_t done = 0;
    constexpr std::size_t Frames = 1 << 16;
    std::vector<std::uint8_t> bytes(Frames * static_cast<std::size_t>(form.FrameBytes));
    std::vector<float> decoded(Frames * 2);
    std::vector<std::complex<float>> frames(Frames);
    std::vector<std::complex<float>> out;
    for (const cut::Part& in : plan.Parts) {
        for (const cut::Piece& piece : in.Pieces) {
            if (!why.empty() || band.Left == 0) {
                break;
            }
            std::string error;
            CloseBefore(sources, piece.Source);
            SourceFile& source = sources[piece.Source];
            const Recording& file = chosen.Files->Files[piece.Source];
            if (source.Handle == -1 && !OpenSourceFile(file.Path, source, error)) {
                why = file.Text + ": " + error;
                break;
            }
            for (std::int64_t at = 0; at < piece.Length && band.Left > 0;) {
                if (InterruptSignal() != 0) {
                    why = "interrupted";
                    break;
                }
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
                out.clear();
                cut::FeedBandFilter(filter, frames.data(), n, out);
                if (!PutFloats(band, out, error)) {
                    why = names[band.Part] + ": " + error;
                    break;
                }
                at += static_cast<std::int64_t>(length);
                done += static_cast<std::int64_t>(length);
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.Start).count();
                DrawProgressLine(console, progress, CopyLine(done, plan.DataBytes, seconds));
            }
        }
    }
    if (why.empty() && band.Left > 0) {
        std::string error;
        out.clear();
        cut::FinishBandFilter(filter, out);
        if (!PutFloats(band, out, error)) {
            why = names[band.Part] + ": " + error;
        }
    }
    HideProgress(console);
    // 1.0 of a float is the input's full scale: 32768 in 16 bits.
    gain = band.Peak * 32768.0 > 32767.0 ? 32767.0 / (band.Peak * 32768.0) : 1.0;
    const std::int64_t frameBytes = options.Cut.Float ? 8 : 4;
    for (std::size_t p = 0; p < parts.size() && why.empty() && !options.Cut.Float; ++p) {
        std::string error;
        if (InterruptSignal() != 0) {
            why = "interrupted";
        } else if (!MakeShorts(files[p], parts[p].Units * chosen.Form.UnitFrames, gain, error)) {
            why = names[p] + ": " + error;
        }
    }
    std::size_t named = parts.size();
    while (why.empty() && named > 0) {
        std::string error;
        const std::size_t p = named - 1;
        if (!NameNewFile(files[p], cut::CutHeaderBytes + parts[p].Units * chosen.Form.UnitFrames * frameBytes,
                         options.Cut.Force, error)) {
            why = names[p] + ": " + error;
            break;
        }
        --named;
    }
    for (NewFile& file : files) {
        DropNewFile(file);
    }
    for (SourceFile& source : sources) {
        CloseSourceFile(source);
    }
    if (!why.empty()) {
        for (std::size_t p = named; p < parts.size(); ++p) {
            std::error_code ignored;
            std::filesystem::remove(paths[p], ignored);
        }
    }
    return why;
}

}  // namespace

int CutRecording(const CommandLineOptions& options, Console& console) {
    console = OpenConsole(options.Quiet);
    CatchInterrupts();  // OUT is named only when whole: a Ctrl-C leaves nothing
    const CutOptions& wanted = options.Cut;
    Session session = ReadSession(options, console);
    if (InterruptSignal() != 0) {
        TellError(console, "interrupted; nothing is written");
        return 128 + InterruptSignal();
    }
    const auto refuse = [&](const std::string& why) {
        TellError(console, why + "; nothing is written");
        return ExitFailed;
    };
    // The chains whose samples meet the range.
    std::vector<Candidate> candidates;
    bool inTime = false;  // a chain meets the range, whether or not it holds the band
    std::int64_t first = INT64_MAX;
    std::int64_t last = INT64_MIN;
    for (const Chain& chain : session.Chains) {
        Candidate candidate = Describe(chain, options.MaxGapMs);
        if (!candidate.Why.empty() || candidate.Sources.empty()) {
            continue;
        }
        const std::int64_t start = candidate.Sources.front().StartMs;
        const std::int64_t stop = cut::UnitTime(candidate.Form, candidate.Sources.back().StartMs,
                                                candidate.Sources.back().Units);
        first = std::min(first, start);
        last = std::max(last, stop);
        // With --band, only the chains whose band holds it.
        const RecordingHeader& head = chain.Files.front().Header;
        const double centre = head.Auxi.CenterFreq.Get();
        const bool holdsBand = !wanted.Band || (wanted.Low >= centre - candidate.Form.SampleRate / 2.0 &&
                                                wanted.High <= centre + candidate.Form.SampleRate / 2.0);
        inTime = inTime || (start < wanted.ToMs && stop > wanted.FromMs);
        if (start < wanted.ToMs && stop > wanted.FromMs && holdsBand) {
            candidates.push_back(std::move(candidate));
        }
    }
    if (session.Chains.empty()) {
        return refuse("the PATHs hold no recording to cut from");
    }
    if (candidates.empty() && inTime) {
        char text[128];
        std::snprintf(text, sizeof text, "no recording of the range holds the band %.3f to %.3f kHz", wanted.Low / 1000.0,
                      wanted.High / 1000.0);
        return refuse(text);
    }
    if (candidates.empty()) {
        return refuse(first > last ? "no chain of the PATHs can be cut"
                                   : "the range lies outside the session, which runs from " + TimeAt(first) + " to " +
                                         TimeAt(last));
    }
    if (candidates.size() > 1) {
        std::string names;
        for (const Candidate& candidate : candidates) {
            const Recording& head = candidate.Files->Files.front();
            char tuning[32];
            std::snprintf(tuning, sizeof tuning, " (%.3f kHz)", head.Header.Auxi.CenterFreq.Get() / 1000.0);
            names += (names.empty() ? "" : ", ") + head.Text + tuning;
        }
        return refuse("the range lies in " + std::to_string(candidates.size()) +
                      " recordings at once: " + names + "; give the PATH of one");
    }
    const Candidate& chosen = candidates.front();
    const cut::CutPlan plan = cut::PlanCut(chosen.Sources, chosen.Form, wanted.FromMs, wanted.ToMs);
    if (!plan.Why.empty()) {
        return refuse(plan.Why);
    }
    for (const cut::Part& part : plan.Parts) {
        for (const cut::Piece& piece : part.Pieces) {
            const Recording& file = chosen.Files->Files[piece.Source];
            if (file.Check != RecordingCheck::Ok) {
                return refuse(file.Text + " is not a supported recording (" + CheckName(file.Check) + ")");
            }
        }
    }
    // What the new files hold: the plan's own blocks, or the band's
    // frames at its rate in whole blocks of the same block mode.
    const RecordingHeader& firstHeader = chosen.Files->Files[plan.Parts.front().Pieces.front().Source].Header;
    std::vector<cut::Part> parts = plan.Parts;
    std::int64_t unitBytes = chosen.Form.UnitBytes;
    cut::BandPlan bandPlan;
    if (wanted.Band) {
        const spectrum::SampleForm form = spectrum::FormOf(firstHeader.Fmt);
        if (!form.Why.empty() || form.Channels != 2) {
            return refuse("a band is cut from I/Q recordings (two channels); " + chosen.Sources.front().Text +
                          (form.Why.empty() ? " holds one" : " holds " + form.Why));
        }
        bandPlan = cut::PlanBand(chosen.Form.SampleRate, firstHeader.Auxi.CenterFreq.Get(), wanted.Low, wanted.High,
                                 wanted.Rate);
        if (!bandPlan.Why.empty()) {
            return refuse(bandPlan.Why);
        }
        const cut::CutForm outForm{bandPlan.OutRate, chosen.Form.UnitFrames,
                                   chosen.Form.UnitFrames * (wanted.Float ? 8 : 4)};
        const std::int64_t inFrames = plan.DataBytes / firstHeader.Fmt.BlockAlign.Get();
        const std::int64_t outUnits = inFrames / bandPlan.Decimation / chosen.Form.UnitFrames;
        if (outUnits == 0) {
            return refuse("the range holds less than one block at the band's rate of " +
                          std::to_string(bandPlan.OutRate) + " samples a second");
        }
        // The floats are written first: a part leaves room for them.
        const cut::CutForm floatForm{bandPlan.OutRate, chosen.Form.UnitFrames, chosen.Form.UnitFrames * 8};
        const std::int64_t most = cut::CutHeaderBytes + (cut::MostPartBytes - cut::CutHeaderBytes) / outForm.UnitBytes * floatForm.UnitBytes;
        parts = cut::SplitUnits(outUnits, floatForm, plan.StartMs, most);
        // Times at the output's rate, part by part.
        std::int64_t unitsBefore = 0;
        for (cut::Part& part : parts) {
            part.StartMs = cut::UnitTime(outForm, plan.StartMs, unitsBefore);
            unitsBefore += part.Units;
            part.StopMs = cut::UnitTime(outForm, plan.StartMs, unitsBefore);
        }
        unitBytes = outForm.UnitBytes;
    }
    const std::filesystem::path out = PathFromText(wanted.Out);
    const std::vector<std::string> paths = PartNames(wanted.Out, parts.size());
    std::vector<RecordingHeader> headers;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const cut::Part& part = parts[p];
        const std::string next = p + 1 < paths.size() ? PathText(PathFromText(paths[p + 1]).filename()) : "";
        std::optional<RecordingHeader> header =
            cut::PartHeader(firstHeader, part.StartMs, part.StopMs, part.Units * unitBytes, next);
        if (!header) {
            return refuse(paths[p] + ": its header cannot hold the cut's times or the name " + next);
        }
        if (wanted.Band) {
            cut::SetBandForm(*header, bandPlan.Centre, bandPlan.Width, bandPlan.OutRate, wanted.Float);
        }
        headers.push_back(*header);
    }
    if (const std::string why = RefuseOut(paths, session, wanted.Force); !why.empty()) {
        return refuse(why);
    }
    std::int64_t bytes = 0;
    for (const cut::Part& part : parts) {
        bytes += cut::CutHeaderBytes + part.Units * (wanted.Band ? chosen.Form.UnitFrames * 8 : unitBytes);
    }
    std::int64_t free = 0;
    if (!options.DryRun && FreeBytesIn(out.parent_path(), free) && free < bytes) {
        char text[160];
        std::snprintf(text, sizeof text, "the disk of %s has %.1f MB free; the cut needs %.1f MB", wanted.Out.c_str(),
                      static_cast<double>(free) / 1e6, static_cast<double>(bytes) / 1e6);
        return refuse(EscapeControls(text));
    }
    const auto sizeOf = [&](std::size_t p) { return cut::CutHeaderBytes + parts[p].Units * unitBytes; };
    if (options.DryRun) {
        std::string band;
        if (wanted.Band) {
            char text[160];
            std::snprintf(text, sizeof text, ", the band %.3f to %.3f kHz at %u samples a second (1/%u of the rate)",
                          wanted.Low / 1000.0, wanted.High / 1000.0, bandPlan.OutRate, bandPlan.Decimation);
            band = text;
        }
        for (std::size_t p = 0; p < parts.size() && !options.Quiet; ++p) {
            std::string from;
            for (const cut::Part& in : wanted.Band ? plan.Parts : std::vector<cut::Part>{plan.Parts[p]}) {
                for (const cut::Piece& piece : in.Pieces) {
                    from += (from.empty() ? "" : ", ") + chosen.Sources[piece.Source].Text + " bytes " +
                            std::to_string(piece.Offset) + " to " + std::to_string(piece.Offset + piece.Length);
                }
            }
            Print("would write %s, from %s%s\n", Summary(paths[p], parts[p], headers[p], sizeOf(p)).c_str(),
                  EscapeControls(from).c_str(), band.c_str());
        }
        return session.Failed ? ExitFailed : ExitOk;
    }
    double gain = 1;
    const std::string why = wanted.Band ? WriteBandParts(options, console, chosen, plan, bandPlan, parts, headers, paths, gain)
                                        : WriteParts(options, console, chosen, plan, headers, paths);
    if (const int signal = InterruptSignal(); signal != 0) {
        TellError(console, "interrupted; nothing is written");
        return 128 + signal;
    }
    if (!why.empty()) {
        return refuse(why);
    }
    if (!options.Quiet) {
        for (std::size_t p = 0; p < parts.size(); ++p) {
            Print("%s\n", Summary(paths[p], parts[p], headers[p], sizeOf(p)).c_str());
        }
        if (gain < 1) {
            char text[96];
            std::snprintf(text, sizeof text, "scaled down by %.1f dB, so that no sample clips", -20 * std::log10(gain));
            TellLine(console, EscapeControls(wanted.Out) + ": " + text);
        }
    }
    return session.Failed ? ExitFailed : ExitOk;
}

}  // namespace kalimber
