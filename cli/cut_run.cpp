// The cut, step by step: the chains of the PATHs read, the one that holds the
// range picked and planned, OUT checked, then each part written and named.
#include "cli/cut_run.h"

#include "cut/cut_write.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "cut/band_parts.h"
#include "cut/band_plan.h"
#include "cut/cut_header.h"
#include "cut/cut_plan.h"
#include "cut/cut_text.h"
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

// What the run read: every chain, and the identity of every file taken in.
struct Session {
    // Every chain the PATHs gave, in the order the walk found them; the cut picks at most one of
    // them.
    std::vector<Chain> Chains;
    // The identities of the files loaded, whether their read succeeded or not; RefuseOut checks
    // every name against these.
    std::set<FileIdentity> Inputs;
    // Set where a PATH or a chain could not be read; the cut can still go ahead, but the exit
    // status is then ExitFailed.
    bool Failed = false;
};

// Walks each PATH: a folder gives the chains of its files (of its whole tree under --recursive),
// and a file gives the chain it starts. The one seen set is shared by every PATH, so a file
// already placed in a chain is not chained again.
Session ReadSession(const CommandLineOptions& options, Console& console) {
    Session session;
    FilesInChains seen;
    // Each load goes through here, so every file taken in, by any of the chain readers, has its
    // identity recorded.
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
            // A file named directly that a chain from an earlier PATH already holds is skipped, so
            // naming a folder and then one of its files gives no second chain.
            if (top.Error.empty() && IdentifyPath(top.Path, identity) && seen.count(identity) != 0) {
                return true;
            }
            Recording start = take.Take(top);
            // An unreadable first file is told and marks the run failed, but the walk goes on to
            // the next PATH.
            if (!start.Error.empty()) {
                TellError(console, start.Text + ": " + start.Error);
                session.Failed = true;
                return true;
            }
            set = FileChains(std::move(start), seen, take);
        }
        // A set with an error still keeps the chains it found.
        if (!set.Error.empty()) {
            TellError(console, top.Text + ": " + set.Error);
            session.Failed = true;
        }
        for (Chain& chain : set.Chains) {
            session.Chains.push_back(std::move(chain));
        }
        // Returning false stops the walk, so an interrupt ends the reading before the next PATH.
        return InterruptSignal() == 0;
    });
    return session;
}

// OUT and its parts: none an input, none there unless --force.
std::string RefuseOut(const std::vector<std::string>& names, const Session& session, bool force) {
    // Each name is checked in turn, OUT first, and the first refusal is returned; an empty string
    // means every name may be written.
    for (const std::string& name : names) {
        const std::filesystem::path path = PathFromText(name);
        FileIdentity identity;
        // The name is compared with the inputs by file identity rather than by its text.
        const bool there = IdentifyPath(path, identity);
        if (there && session.Inputs.count(identity) != 0) {
            return name + " is one of the recordings cut from";
        }
        std::error_code error;
        // symlink_status makes a dangling link count as there; where the status cannot be read,
        // the name counts as absent.
        const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path, error));
        // For example, with the names OUT.wav and OUT-002.wav, where OUT-002.wav exists and
        // OUT.wav does not, this message is given instead of the plain one.
        if (exists && !force && name != names.front() && !std::filesystem::exists(PathFromText(names.front()), error)) {
            // Parts are named last first: one without OUT is what a killed cut leaves.
            return name + " is there already, and " + names.front() +
                   " is not: a part of a cut that was stopped before it was whole? --force replaces it";
        }
        if (exists && !force) {
            return name + " is there already; --force replaces it";
        }
        // Even with --force, a directory or other non-regular file at the name is refused.
        if (exists && !std::filesystem::is_regular_file(path, error)) {
            return name + " is there and is not a regular file";
        }
    }
    return "";
}

}  // namespace

int CutRecording(const CommandLineOptions& options, Console& console) {
    // The console is reopened here so that --quiet takes effect for everything the cut tells.
    console = OpenConsole(options.Quiet);
    CatchInterrupts();  // OUT is named only when whole: a Ctrl-C leaves nothing
    const CutOptions& wanted = options.Cut;
    Session session = ReadSession(options, console);
    // An interrupt while reading ends the run before any planning; the status is 128 plus the
    // signal number, so SIGINT (2) gives 130.
    if (InterruptSignal() != 0) {
        TellError(console, "interrupted; nothing is written");
        return 128 + InterruptSignal();
    }
    // Every refusal adds "; nothing is written" and returns ExitFailed.
    const auto refuse = [&](const std::string& why) {
        TellError(console, why + "; nothing is written");
        return ExitFailed;
    };
    // The stretches of chains whose samples meet the range (and hold the band).
    // Times on the clock of --utc: the range, the plan and the lines alike;
    // the new headers keep the receiver's own.
    const char* mark = ClockMark(options.Times);
    // Besides the stretches, the meeting holds the session's first and last times, whether
    // anything lay in the range (InTime), and the reasons for chains it could not use.
    cut::Meeting meeting = cut::InputsMeeting(session.Chains, options.MaxGapMs, wanted.FromMs, wanted.ToMs, wanted.Band,
                                              wanted.Low, wanted.High, options.Times);
    std::vector<cut::CutInput>& inputs = meeting.Inputs;
    const std::int64_t first = meeting.First;
    const std::int64_t last = meeting.Last;
    if (session.Chains.empty()) {
        return refuse("the PATHs hold no recording to cut from");
    }
    // Something was in range but no stretch held the band; Held says what the recordings hold.
    if (inputs.empty() && meeting.InTime) {
        char text[128];
        std::snprintf(text, sizeof text, "no recording of the range holds the band %.3f to %.3f kHz", wanted.Low / 1000.0,
                      wanted.High / 1000.0);
        return refuse(text + ("; " + meeting.Held));
    }
    // first > last means that no chain gave a time span at all, so the first unreadable chain's
    // reason is the most useful message.
    if (inputs.empty() && first > last && !meeting.Unreadable.empty()) {
        return refuse(meeting.Unreadable.front());
    }
    if (inputs.empty()) {
        return refuse(first > last ? "no chain of the PATHs can be cut"
                                   : "the range lies outside the session, which runs from " + cut::TimeAt(first, mark) +
                                         " to " + cut::TimeAt(last, mark));
    }
    // Two stretches of one chain: the range spans the change of format between them.
    if (inputs.size() > 1 && std::all_of(inputs.begin(), inputs.end(),
                                         [&](const cut::CutInput& input) { return input.Chain == inputs[0].Chain; })) {
        // Every stretch belongs to one chain, so the range crosses a change of format; After names
        // that change.
        return refuse("the range spans " + inputs[0].After);
    }
    // The range meets several chains, so each is listed with its first file and its tuning, and
    // the user must choose one PATH.
    if (inputs.size() > 1) {
        std::string names;
        for (const cut::CutInput& input : inputs) {
            const Recording& head = *input.Files.front();
            char tuning[32];
            // CenterFreq is in Hz, so 7074000 prints as " (7074.000 kHz)".
            std::snprintf(tuning, sizeof tuning, " (%.3f kHz)", head.Header.Auxi.CenterFreq.Get() / 1000.0);
            names += (names.empty() ? "" : ", ") + head.Text + tuning;
        }
        return refuse("the range lies in " + std::to_string(inputs.size()) +
                      " recordings at once: " + names + "; give the PATH of one");
    }
    const cut::CutInput& chosen = inputs.front();
    // The plan splits the range into parts of at most MostPartBytes each.
    const cut::CutPlan plan = cut::PlanCut(chosen.Sources, chosen.Form, wanted.FromMs, wanted.ToMs, cut::MostPartBytes, mark);
    if (!plan.Why.empty()) {
        return refuse(plan.Why);
    }
    if (!plan.Note.empty() && !options.Quiet) {
        TellLine(console, EscapeControls(plan.Note));
    }
    // Only the files the plan actually reads must pass the check; other files of the chain may be
    // truncated or unsupported.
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
    // This is a copy, because a band cut rebuilds the parts while the plan's own parts are still
    // needed for the dry run.
    std::vector<cut::Part> parts = plan.Parts;
    // One unit is this many bytes of output; a band cut changes this below.
    std::int64_t unitBytes = chosen.Form.UnitBytes;
    cut::BandPlan bandPlan;
    if (wanted.Band) {
        const spectrum::SampleForm form = spectrum::FormOf(firstHeader.Fmt);
        // A band needs I/Q frames, which means two channels; a form with a Why, or with any other
        // channel count, is refused.
        if (!form.Why.empty() || form.Channels != 2) {
            return refuse("a band is cut from I/Q recordings (two channels); " + chosen.Sources.front().Text +
                          (form.Why.empty() ? " holds one" : " holds " + form.Why));
        }
        // The band plan comes from the input rate, the tuning, the band's edges and the rate asked
        // for, and gives the output centre, width, rate and decimation.
        bandPlan = cut::PlanBand(chosen.Form.SampleRate, firstHeader.Auxi.CenterFreq.Get(), wanted.Low, wanted.High,
                                 wanted.Rate);
        if (!bandPlan.Why.empty()) {
            return refuse(bandPlan.Why);
        }
        // BandParts rewrites parts in place to the band's frames, in whole blocks.
        if (const std::string why = cut::BandParts(plan, chosen.Form, bandPlan, firstHeader.Fmt.BlockAlign.Get(),
                                                   wanted.Float, parts);
            !why.empty()) {
            return refuse(why);
        }
        // Each I/Q frame is two floats (8 bytes) or two 16-bit samples (4 bytes); with 2048 frames
        // a unit, that is 16384 or 8192 bytes.
        unitBytes = chosen.Form.UnitFrames * (wanted.Float ? 8 : 4);
    }
    const std::filesystem::path out = PathFromText(wanted.Out);
    // There is one name for each part: OUT first, then the numbered names after it.
    const std::vector<std::string> paths = cut::PartNames(wanted.Out, parts.size());
    std::vector<RecordingHeader> headers;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const cut::Part& part = parts[p];
        // Each header names the file of the next part; the last part's header gets an empty name.
        const std::string next = p + 1 < paths.size() ? PathText(PathFromText(paths[p + 1]).filename()) : "";
        std::optional<RecordingHeader> header =
            cut::PartHeader(firstHeader, part.StartMs - chosen.ShiftMs, part.StopMs - chosen.ShiftMs,
                            part.Units * unitBytes, next);
        if (!header) {
            return refuse(paths[p] + ": its header cannot hold the cut's times or the name " + next);
        }
        if (wanted.Band) {
            cut::SetBandForm(*header, bandPlan.Centre, bandPlan.Width, bandPlan.OutRate, wanted.Float);
        }
        headers.push_back(*header);
    }
    // OUT is checked only once every name is known, and still before any byte is written.
    if (const std::string why = RefuseOut(paths, session, wanted.Force); !why.empty()) {
        return refuse(why);
    }
    // A band cut is counted at 8 bytes a frame, whether or not --float is given.
    std::int64_t bytes = 0;
    for (const cut::Part& part : parts) {
        bytes += cut::CutHeaderBytes + part.Units * (wanted.Band ? chosen.Form.UnitFrames * 8 : unitBytes);
    }
    std::int64_t free = 0;
    // The check is skipped on a dry run, and also where the free space of the folder cannot be
    // read.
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
        // Under --quiet a dry run prints nothing, but still returns its status.
        for (std::size_t p = 0; p < parts.size() && !options.Quiet; ++p) {
            std::string from;
            // A band part lists the pieces of the whole plan, while a time part lists only those
            // of the plan part with the same index.
            for (const cut::Part& in : wanted.Band ? plan.Parts : std::vector<cut::Part>{plan.Parts[p]}) {
                for (const cut::Piece& piece : in.Pieces) {
                    from += (from.empty() ? "" : ", ") + chosen.Sources[piece.Source].Text + " bytes " +
                            std::to_string(piece.Offset) + " to " + std::to_string(piece.Offset + piece.Length);
                }
            }
            Print("would write %s, from %s%s\n", cut::PartSummary(paths[p], parts[p], headers[p], sizeOf(p), mark).c_str(),
                  EscapeControls(from).c_str(), band.c_str());
        }
        // The status is still a failure where some PATH could not be read, even though the cut
        // itself was sound.
        return session.Failed ? ExitFailed : ExitOk;
    }
    // WriteBandCut lowers this when it must scale down; at 1, the samples are not scaled.
    double gain = 1;
    const std::string why = wanted.Band ? cut::WriteBandCut(cut::WriteChoices{wanted.Force, wanted.Float}, console, chosen, plan, bandPlan, parts, headers, paths, gain)
                                        : cut::WriteTimeCut(cut::WriteChoices{wanted.Force, wanted.Float}, console, chosen, plan, headers, paths);
    // An interrupt that comes once every part is named (while the last is
    // synced) stops nothing: the cut is whole, and is kept and reported.
    if (const int signal = InterruptSignal(); signal != 0 && !why.empty()) {
        TellError(console, "interrupted; nothing is written");
        return 128 + signal;
    }
    // A failure without an interrupt is refused like any other, with its own reason.
    if (!why.empty()) {
        return refuse(why);
    }
    // The cut was written whole, so it is kept and the run ends normally.
    if (InterruptSignal() != 0) {
        TellLine(console, "interrupted once the cut was whole: " + EscapeControls(wanted.Out) + " is kept");
    }
    if (!options.Quiet) {
        for (std::size_t p = 0; p < parts.size(); ++p) {
            Print("%s\n", cut::PartSummary(paths[p], parts[p], headers[p], sizeOf(p), mark).c_str());
        }
        // Scaling is reported only for 16-bit output; a gain of 0.5 reads as "scaled down by 6.0
        // dB".
        if (gain < 1 && !wanted.Float) {
            char text[96];
            std::snprintf(text, sizeof text, "scaled down by %.1f dB, so that no sample clips", -20 * std::log10(gain));
            TellLine(console, EscapeControls(wanted.Out) + ": " + text);
        }
    }
    // As with a dry run, a failed read of some PATH turns a whole cut into ExitFailed.
    return session.Failed ? ExitFailed : ExitOk;
}

}  // namespace kalimber
