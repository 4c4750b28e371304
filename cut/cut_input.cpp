// A chain as a cut reads it: stretches of one sample format, each with its
// files' whole units and times, and the breaks that end a join.
#include "cut/cut_write.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "header/duration.h"
#include "session/calendar.h"
#include "platform/unicode.h"
#include "session/chain.h"
#include "session/utc_offset.h"

namespace kalimber::cut {
namespace {

// A phrase for a message that says which break ends a join and where it lies.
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
    // Reached only for a Kind none of the cases names.
    return "a break" + between;
}

// True where two files' samples are read alike: rate, channels, bits, format
// tag, block align and block mode.
bool SameForm(const RecordingHeader& a, const RecordingHeader& b) {
    // Options1's frames per block is compared too, so a change of block mode alone starts a new
    // stretch.
    return a.Fmt.SampleRate.Get() == b.Fmt.SampleRate.Get() && a.Fmt.NumChannels.Get() == b.Fmt.NumChannels.Get() &&
           a.Fmt.BitPerSample.Get() == b.Fmt.BitPerSample.Get() && a.Fmt.AudioFormat.Get() == b.Fmt.AudioFormat.Get() &&
           a.Fmt.BlockAlign.Get() == b.Fmt.BlockAlign.Get() &&
           FramesPerBlock(a.Orva.Options1) == FramesPerBlock(b.Orva.Options1);
}

}  // namespace

// A chain as the stretches of one sample format it holds, each with its
// whole units and times, and the break after each file that ends a join.
std::vector<CutInput> Describe(const Chain& chain, std::size_t index, std::int64_t maxGapMs, Clock clock) {
    std::vector<CutInput> inputs;
    // The chain is checked once; its breaks are matched file by file below.
    const ChainSummary summary = CheckChain(chain, maxGapMs);
    for (std::size_t i = 0; i < chain.Files.size(); ++i) {
        const Recording& file = chain.Files[i];
        // On UTC, a stretch keeps one LocalToUTC too, so that its parts'
        // stored times follow from their UTC ones.
        const std::optional<std::int64_t> shift = ClockShiftMs(file, clock);
        // A file with no shift does not start a new stretch; it is marked through Why below
        // instead.
        const bool sameShift = inputs.empty() || !shift || inputs.back().ShiftMs == *shift;
        // A new stretch starts at the first file, at a change of sample format, or at a change of
        // shift.
        if (inputs.empty() || !SameForm(inputs.back().Files.front()->Header, file.Header) || !sameShift) {
            if (!inputs.empty()) {
                const std::string& join = inputs.back().Sources.back().JoinBreak;
                const std::string& before = inputs.back().Sources.back().Text;
                // After prefers the chain's own break between the two files, then the LocalToUTC
                // change, then the change of format.
                inputs.back().After =
                    !join.empty() ? join
                    : !sameShift  ? "the change of LocalToUTC from " +
                                       std::to_string(inputs.back().Files.back()->Header.Orva.LocalToUTC.Get()) +
                                       " to " + std::to_string(file.Header.Orva.LocalToUTC.Get()) + " between " +
                                       before + " and " + file.Text
                                  : "the change of sample format between " + before + " and " + file.Text;
            }
            CutInput input;
            input.Chain = index;
            input.ShiftMs = shift.value_or(0);
            const int frames = FramesPerBlock(file.Header.Orva.Options1);
            input.Form.SampleRate = file.Header.Fmt.SampleRate.Get();
            // A frames-per-block of 0 or less counts as one frame a unit. With BlockAlign 4 and
            // 1024 frames, a unit is 4096 bytes.
            input.Form.UnitFrames = frames > 0 ? frames : 1;
            input.Form.UnitBytes = file.Header.Fmt.BlockAlign.Get() * input.Form.UnitFrames;
            // The stretch is still pushed with its Why, so later files of the same form join it;
            // InputsMeeting then counts it as unreadable.
            if (file.Header.Fmt.BlockAlign.Get() <= 0 || input.Form.SampleRate == 0) {
                input.Why = file.Text + " states no block align or sample rate";
            }
            inputs.push_back(input);
        }
        CutInput& input = inputs.back();
        input.Files.push_back(&file);
        CutSource source;
        source.Text = file.Text;
        const std::optional<Millis> start = StampInstant(file.Header.Auxi.StartTime);
        // Only the first reason is kept for a stretch.
        if (!start && input.Why.empty()) {
            input.Why = file.Text + ": its StartTime is no date and time";
        }
        if (!shift && input.Why.empty()) {
            input.Why = file.Text + ": its times have no UTC: " + NoUtcReason(file);
        }
        // The stamp in ms plus the stretch's shift; 0 where there is no stamp, a case Why already
        // marks.
        source.StartMs = start ? start->time_since_epoch().count() + input.ShiftMs : 0;
        // Only whole units after the header count: with UnitBytes 4096, a file 10000 bytes longer
        // than the header holds 2 units.
        source.Units = input.Form.UnitBytes > 0 && file.Size > cut::CutHeaderBytes
                           ? (file.Size - cut::CutHeaderBytes) / input.Form.UnitBytes
                           : 0;
        // Only the break from this file to the very next one is kept, and the first match wins.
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

// Gathers, across all chains, the readable stretches that overlap fromMs to toMs; when band is
// set, they must also hold low to high. Unreadable stretches add their reasons to Unreadable, and
// those missing the band are named in Held. First and Last span every readable stretch, whether in
// time or not.
Meeting InputsMeeting(const std::vector<Chain>& chains, std::int64_t maxGapMs, std::int64_t fromMs, std::int64_t toMs,
                      bool band, double low, double high, Clock clock) {
    Meeting meeting;
    for (std::size_t c = 0; c < chains.size(); ++c) {
        for (CutInput& input : Describe(chains[c], c, maxGapMs, clock)) {
            if (!input.Why.empty() || input.Sources.empty()) {
                meeting.Unreadable.push_back(input.Why);
                continue;
            }
            const std::int64_t start = input.Sources.front().StartMs;
            // The end is the time just after the last file's last unit.
            const std::int64_t stop = UnitTime(input.Form, input.Sources.back().StartMs, input.Sources.back().Units);
            meeting.First = std::min(meeting.First, start);
            meeting.Last = std::max(meeting.Last, stop);
            // The band the samples hold: the centre, half the rate either side.
            const double centre = input.Files.front()->Header.Auxi.CenterFreq.Get();
            const double bottom = centre - input.Form.SampleRate / 2.0;
            const double top = centre + input.Form.SampleRate / 2.0;
            // The overlap is strict: a stretch that stops exactly at fromMs is not in time.
            const bool inTime = start < toMs && stop > fromMs;
            meeting.InTime = meeting.InTime || inTime;
            // A stretch in time whose band misses low or high is named in Held instead of being
            // used.
            if (inTime && band && (low < bottom || high > top)) {
                char text[96];
                std::snprintf(text, sizeof text, " holds %.3f to %.3f kHz", bottom / 1000.0, top / 1000.0);
                meeting.Held += (meeting.Held.empty() ? "" : ", ") + EscapeControls(input.Sources.front().Text) + text;
            } else if (inTime) {
                meeting.Inputs.push_back(std::move(input));
            }
        }
    }
    return meeting;
}

}  // namespace kalimber::cut
