// The cut, step by step: the chains of the PATHs read, the one that holds the
// range picked and planned, OUT checked, then each part written and named.
#include "cli/cut_run.h"

#include "cli/cut_write.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "cut/band_plan.h"
#include "cut/cut_header.h"
#include "cut/cut_plan.h"
#include "header/duration.h"
#include "header/print.h"
#include "platform/platform.h"
#include "platform/unicode.h"
#include "platform/write_guard.h"
#include "session/calendar.h"
#include "session/chain.h"
#include "session/path_walk.h"
#include "spectrum/sample_form.h"

namespace kalimber {
namespace {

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

// True where two files' samples are read alike: rate, channels, bits, format
// tag, block align and block mode.
bool SameForm(const RecordingHeader& a, const RecordingHeader& b) {
    return a.Fmt.SampleRate.Get() == b.Fmt.SampleRate.Get() && a.Fmt.NumChannels.Get() == b.Fmt.NumChannels.Get() &&
           a.Fmt.BitPerSample.Get() == b.Fmt.BitPerSample.Get() && a.Fmt.AudioFormat.Get() == b.Fmt.AudioFormat.Get() &&
           a.Fmt.BlockAlign.Get() == b.Fmt.BlockAlign.Get() &&
           FramesPerBlock(a.Orva.Options1) == FramesPerBlock(b.Orva.Options1);
}

// A chain as the stretches of one sample format it holds, each with its
// whole units and times, and the break after each file that ends a join.
std::vector<CutInput> Describe(const Chain& chain, std::size_t index, std::int64_t maxGapMs) {
    std::vector<CutInput> inputs;
    const ChainSummary summary = CheckChain(chain, maxGapMs);
    for (std::size_t i = 0; i < chain.Files.size(); ++i) {
        const Recording& file = chain.Files[i];
        if (inputs.empty() || !SameForm(inputs.back().Files.front()->Header, file.Header)) {
            if (!inputs.empty()) {
                const std::string& join = inputs.back().Sources.back().JoinBreak;
                inputs.back().After = !join.empty() ? join
                                                    : "the change of sample format between " +
                                                          inputs.back().Sources.back().Text + " and " + file.Text;
            }
            CutInput input;
            input.Chain = index;
            const int frames = FramesPerBlock(file.Header.Orva.Options1);
            input.Form.SampleRate = file.Header.Fmt.SampleRate.Get();
            input.Form.UnitFrames = frames > 0 ? frames : 1;
            input.Form.UnitBytes = file.Header.Fmt.BlockAlign.Get() * input.Form.UnitFrames;
            if (file.Header.Fmt.BlockAlign.Get() <= 0 || input.Form.SampleRate == 0) {
                input.Why = file.Text + " states no block align or sample rate";
            }
            inputs.push_back(input);
        }
        CutInput& input = inputs.back();
        input.Files.push_back(&file);
        cut::CutSource source;
        source.Text = file.Text;
        const std::optional<Millis> start = StampInstant(file.Header.Auxi.StartTime);
        if (!start && input.Why.empty()) {
            input.Why = file.Text + ": its StartTime is no date and time";
        }
        source.StartMs = start ? start->time_since_epoch().count() : 0;
        source.Units = input.Form.UnitBytes > 0 && file.Size > cut::CutHeaderBytes
                           ? (file.Size - cut::CutHeaderBytes) / input.Form.UnitBytes
                           : 0;
        for (const ChainBreak& link : summary.Breaks) {
            if (source.JoinBreak.empty() && i + 1 < chain.Files.size() && link.From == file.Text &&
                link.To == chain.Files[i + 1].Text) {
                source.JoinBreak = BreakText(link);
            }
        }
        input.Sources.push_back(source);
    }
    return inputs;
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
    std::vector<CutInput> inputs;
    bool inTime = false;  // a chain meets the range, whether or not it holds the band
    std::int64_t first = INT64_MAX;
    std::int64_t last = INT64_MIN;
    std::vector<std::string> unreadable;  // why a stretch of a chain cannot be cut
    for (std::size_t c = 0; c < session.Chains.size(); ++c) {
      for (CutInput& input : Describe(session.Chains[c], c, options.MaxGapMs)) {
        if (!input.Why.empty() || input.Sources.empty()) {
            unreadable.push_back(input.Why);
            continue;
        }
        const std::int64_t start = input.Sources.front().StartMs;
        const std::int64_t stop = cut::UnitTime(input.Form, input.Sources.back().StartMs,
                                                input.Sources.back().Units);
        first = std::min(first, start);
        last = std::max(last, stop);
        // With --band, only the chains whose band holds it.
        const RecordingHeader& head = input.Files.front()->Header;
        const double centre = head.Auxi.CenterFreq.Get();
        const bool holdsBand = !wanted.Band || (wanted.Low >= centre - input.Form.SampleRate / 2.0 &&
                                                wanted.High <= centre + input.Form.SampleRate / 2.0);
        inTime = inTime || (start < wanted.ToMs && stop > wanted.FromMs);
        if (start < wanted.ToMs && stop > wanted.FromMs && holdsBand) {
            inputs.push_back(std::move(input));
        }
      }
    }
    if (session.Chains.empty()) {
        return refuse("the PATHs hold no recording to cut from");
    }
    if (inputs.empty() && inTime) {
        char text[128];
        std::snprintf(text, sizeof text, "no recording of the range holds the band %.3f to %.3f kHz", wanted.Low / 1000.0,
                      wanted.High / 1000.0);
        return refuse(text);
    }
    if (inputs.empty() && first > last && !unreadable.empty()) {
        return refuse(unreadable.front());
    }
    if (inputs.empty()) {
        return refuse(first > last ? "no chain of the PATHs can be cut"
                                   : "the range lies outside the session, which runs from " + TimeAt(first) + " to " +
                                         TimeAt(last));
    }
    // Two stretches of one chain: the range spans the change of format between them.
    if (inputs.size() > 1 && std::all_of(inputs.begin(), inputs.end(),
                                         [&](const CutInput& input) { return input.Chain == inputs[0].Chain; })) {
        return refuse("the range spans " + inputs[0].After);
    }
    if (inputs.size() > 1) {
        std::string names;
        for (const CutInput& input : inputs) {
            const Recording& head = *input.Files.front();
            char tuning[32];
            std::snprintf(tuning, sizeof tuning, " (%.3f kHz)", head.Header.Auxi.CenterFreq.Get() / 1000.0);
            names += (names.empty() ? "" : ", ") + head.Text + tuning;
        }
        return refuse("the range lies in " + std::to_string(inputs.size()) +
                      " recordings at once: " + names + "; give the PATH of one");
    }
    const CutInput& chosen = inputs.front();
    const cut::CutPlan plan = cut::PlanCut(chosen.Sources, chosen.Form, wanted.FromMs, wanted.ToMs);
    if (!plan.Why.empty()) {
        return refuse(plan.Why);
    }
    if (!plan.Note.empty() && !options.Quiet) {
        TellLine(console, EscapeControls(plan.Note));
    }
    for (const cut::Part& part : plan.Parts) {
        for (const cut::Piece& piece : part.Pieces) {
            const Recording& file = *chosen.Files[piece.Source];
            if (file.Check != RecordingCheck::Ok) {
                return refuse(file.Text + " is not a supported recording (" + CheckName(file.Check) + ")");
            }
        }
    }
    // What the new files hold: the plan's own blocks, or the band's
    // frames at its rate in whole blocks of the same block mode.
    const RecordingHeader& firstHeader = chosen.Files[plan.Parts.front().Pieces.front().Source]->Header;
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
    const std::string why = wanted.Band ? WriteBandCut(options, console, chosen, plan, bandPlan, parts, headers, paths, gain)
                                        : WriteTimeCut(options, console, chosen, plan, headers, paths);
    // An interrupt that comes once every part is named (while the last is
    // synced) stops nothing: the cut is whole, and is kept and reported.
    if (const int signal = InterruptSignal(); signal != 0 && !why.empty()) {
        TellError(console, "interrupted; nothing is written");
        return 128 + signal;
    }
    if (!why.empty()) {
        return refuse(why);
    }
    if (InterruptSignal() != 0) {
        TellLine(console, "interrupted once the cut was whole: " + EscapeControls(wanted.Out) + " is kept");
    }
    if (!options.Quiet) {
        for (std::size_t p = 0; p < parts.size(); ++p) {
            Print("%s\n", Summary(paths[p], parts[p], headers[p], sizeOf(p)).c_str());
        }
        if (gain < 1 && !wanted.Float) {
            char text[96];
            std::snprintf(text, sizeof text, "scaled down by %.1f dB, so that no sample clips", -20 * std::log10(gain));
            TellLine(console, EscapeControls(wanted.Out) + ": " + text);
        }
    }
    return session.Failed ? ExitFailed : ExitOk;
}

}  // namespace kalimber
