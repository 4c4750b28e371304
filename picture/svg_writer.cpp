// The SVG writer: gathers each chain's recordings and breaks into the picture
// as the files are read, and writes the whole picture once the last one is in.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "picture/svg_writer.h"

#include "picture/picture_window.h"
#include "picture/session_picture.h"
#include "platform/platform.h"

namespace kalimber {
namespace {

constexpr const FieldRow& kStart = field::StartTime;
constexpr const FieldRow& kStop = field::StopTime;
constexpr const FieldRow& kCenter = field::CenterFreq;
constexpr const FieldRow& kBandwidth = field::Bandwidth;

std::optional<std::int64_t> Millisec(const TimeStamp& t) {
    const auto at = Instant(t);
    return at ? std::optional<std::int64_t>(at->time_since_epoch().count()) : std::nullopt;
}

// A file's stored time on the picture's clock; none where it is no date, or
// the file's times have no UTC.
std::optional<std::int64_t> TimeOf(const Recording& file, const FieldRow& row, Clock clock) {
    const std::optional<std::int64_t> shift = ClockShiftMs(file, clock);
    const std::optional<std::int64_t> at = Millisec(FieldTime(file.Header, row));
    return shift && at ? std::optional<std::int64_t>(*at + *shift) : std::nullopt;
}

// A file's band, CenterFreq - Bandwidth/2 to CenterFreq + Bandwidth/2, in half hertz.
void SetBand(PictureSpan& span, const Recording& file) {
    const std::int64_t center = 2 * FieldNumber(file.Header, kCenter);
    const std::int64_t bandwidth = FieldNumber(file.Header, kBandwidth);
    span.LowHalfHz = center - bandwidth;
    span.HighHalfHz = center + bandwidth;
}

std::string BarTitle(const Recording& file, Clock clock) {
    const UtcTimes utc = clock == Clock::Utc ? UtcTimesOf(file) : UtcTimes{};
    return file.Text + "\nStartTime " + TimeText(FieldTime(file.Header, kStart)) + "\nStopTime " +
           TimeText(FieldTime(file.Header, kStop)) +
           (utc.Start.empty() ? "" : "\nStartTime UTC " + utc.Start + "\nStopTime UTC " + utc.Stop) + "\nCenterFreq " +
           std::to_string(FieldNumber(file.Header, kCenter)) + " Hz\nBandwidth " +
           std::to_string(FieldNumber(file.Header, kBandwidth)) + " Hz\nduration " +
           (file.Duration ? std::to_string(*file.Duration) + " ms" : "not worked out (block mode 2 or 3)");
}

// A recording that passes the check as its rectangle; false (with the
// reason) where its times place it nowhere.
bool AddBar(PictureChain& chain, const Recording& file, Clock clock, std::string& reason) {
    const std::optional<std::int64_t> start = TimeOf(file, kStart, clock);
    const std::optional<std::int64_t> stop = TimeOf(file, kStop, clock);
    if (!ClockShiftMs(file, clock)) {
        reason = "its times have no UTC: " + NoUtcReason(file);
        return false;
    }
    if (!start || !stop) {
        reason = "its StartTime or StopTime is no date and time";
        return false;
    }
    if (*stop < *start) {
        reason = "its StopTime is before its StartTime";
        return false;
    }
    PictureBar bar;
    bar.Span.StartMs = *start;
    bar.Span.StopMs = *stop;
    SetBand(bar.Span, file);
    bar.Title = BarTitle(file, clock);
    bar.Name = PathText(file.Path.filename());
    chain.Bars.push_back(std::move(bar));
    return true;
}

// The mark of the link from a to b: over the time between a's stop and b's
// start (where only one is a time, at it) and over both bands; false where
// neither time can be placed.
bool LinkSpan(const Recording& a, const Recording& b, Clock clock, PictureSpan& span) {
    const std::optional<std::int64_t> stop = TimeOf(a, kStop, clock);
    const std::optional<std::int64_t> start = TimeOf(b, kStart, clock);
    if (!stop && !start) {
        return false;
    }
    const std::int64_t from = stop.value_or(*start);
    const std::int64_t to = start.value_or(*stop);
    span.StartMs = std::min(from, to);
    span.StopMs = std::max(from, to);
    PictureSpan other;
    SetBand(span, a);
    SetBand(other, b);
    span.LowHalfHz = std::min(span.LowHalfHz, other.LowHalfHz);
    span.HighHalfHz = std::max(span.HighHalfHz, other.HighHalfHz);
    return true;
}

// Where a chain ends at a missing file, a loop or a fork: just after its last file.
bool EndSpan(const Recording& last, Clock clock, PictureSpan& span) {
    const std::optional<std::int64_t> at = TimeOf(last, kStop, clock);
    const std::optional<std::int64_t> start = TimeOf(last, kStart, clock);
    if (!at && !start) {
        return false;
    }
    span.StartMs = span.StopMs = at.value_or(*start);
    SetBand(span, last);
    return true;
}

void Record(SessionPicture& picture, const Recording& recording) {
    ++picture.Files;
    if (recording.Check != RecordingCheck::Ok) {
        picture.Failures.push_back({recording.Text, std::string("fails the check: ") + CheckName(recording.Check)});
    }
}

void Error(SessionPicture& picture, const std::string& path, const std::string& reason) {
    ++picture.Files;
    picture.Failures.push_back({path, reason});
}

void AddMark(SessionPicture& picture, PictureChain& chain, bool placed, const PictureSpan& span, std::string text,
             const std::string& title, const std::string& where) {
    ++picture.Breaks;
    if (!placed) {
        picture.Failures.push_back({where, "not placed: " + text});
        return;
    }
    chain.Marks.push_back({span, std::move(text), title});
}

// What a waterfall adds to the picture as it is gathered: the runs of files
// its strips are drawn from, and the console its messages go to.
struct WaterfallGathering {
    std::vector<StripSource> Runs;
    Console* Out = nullptr;
    const WaterfallOptions* Options = nullptr;
    WindowSeen Seen;
};

// True where a file lies outside the window of --span and --band, which
// leaves it out; the session's span and bands are noted on the way.
bool OutsideWindow(WaterfallGathering& waterfall, const Recording& file, const spectrum::SampleForm& form,
                   Clock clock) {
    const std::optional<std::int64_t> start = TimeOf(file, kStart, clock);
    const std::optional<std::int64_t> stop = TimeOf(file, kStop, clock);
    if (!start || !stop) {
        return false;  // the bar tells why
    }
    const std::pair<double, double> band = HeldBand(form, FieldNumber(file.Header, kCenter));
    Note(waterfall.Seen, *start, *stop, band);
    return !InWindow(*waterfall.Options, *start, *stop, band);
}

void WriteChain(SessionPicture& picture, const Chain& chain, const ChainSummary& summary,
                WaterfallGathering* waterfall = nullptr) {
    picture.DurationMs = SaturatingSum(picture.DurationMs, summary.WavFileDurationMillisec);
    const Clock clock = picture.Utc ? Clock::Utc : Clock::Stored;
    PictureChain drawn;
    drawn.First = chain.Files.front().Text;
    drawn.Files = chain.Files.size();
    std::size_t next = 0;  // the breaks come in the order of the links
    for (std::size_t i = 0; i < chain.Files.size(); ++i) {
        const Recording& file = chain.Files[i];
        std::string reason;
        const spectrum::SampleForm form = waterfall != nullptr ? DrawnForm(file) : spectrum::SampleForm{};
        if (file.Check == RecordingCheck::Ok && !form.Why.empty()) {
            // Its samples cannot be read as a spectrum: named, and left out.
            TellError(*waterfall->Out, file.Text + ": not drawn: " + form.Why);
            picture.Failures.push_back({file.Text, "not drawn: " + form.Why});
        } else if (file.Check == RecordingCheck::Ok && waterfall != nullptr &&
                   OutsideWindow(*waterfall, file, form, clock)) {
            // Not in the window: neither read nor drawn.
        } else if (file.Check == RecordingCheck::Ok && !AddBar(drawn, file, clock, reason)) {
            picture.Failures.push_back({file.Text, reason});
        } else if (file.Check == RecordingCheck::Ok && waterfall != nullptr) {
            if (form.Channels == 1) {
                drawn.Bars.back().Name += " (real: positive half)";
            }
            AddToStrips(waterfall->Runs, file, drawn.Bars.back().Span.StartMs, drawn.Bars.size() == 1, clock);
        }
        if (i == 0) {
            continue;
        }
        const Recording& before = chain.Files[i - 1];
        std::string text;
        while (next < summary.Breaks.size() && summary.Breaks[next].From == before.Text &&
               summary.Breaks[next].To == file.Text) {
            text += (text.empty() ? "" : "; ") + BreakText(summary.Breaks[next++]);
        }
        if (!text.empty()) {
            PictureSpan span;
            const bool placed = LinkSpan(before, file, clock, span);
            AddMark(picture, drawn, placed, span, text, before.Text + " -> " + file.Text + ": " + text, before.Text);
        }
    }
    const Recording& last = chain.Files.back();
    PictureSpan end;
    const bool placed = EndSpan(last, clock, end);
    const std::pair<const char*, const std::optional<ChainEnd>&> ends[] = {
        {"Missing: ", chain.Missing}, {"Loop: ", chain.Loop}, {"Fork: ", chain.Fork}};
    for (const auto& [label, at] : ends) {
        if (at) {
            // As the text section tells it; only a fork has a First.
            std::string text = label;
            text += EndName(*at);
            AddMark(picture, drawn, placed, end, text,
                    text + " (named by " + at->NamedBy +
                        (at->First.empty() ? "" : ", already in the chain from " + at->First) + ")",
                    last.Text);
        }
    }
    picture.Chains.push_back(std::move(drawn));
}

}  // namespace

// Nothing is written until the last file is in: then the whole picture, once.
// A picture with holes is no picture of the whole session.
Writer MakeSvgWriter(const std::vector<std::string>& paths, Clock clock) {
    auto picture = std::make_shared<SessionPicture>();
    picture->Paths = paths;
    picture->Utc = clock == Clock::Utc;
    Writer writer;
    writer.Begin = [] {};
    writer.Record = [picture](const Recording& recording, const ChainColumns*) { Record(*picture, recording); };
    writer.Error = [picture](const std::string& path, const std::string& reason, const ChainColumns*) {
        Error(*picture, path, reason);
    };
    writer.Chain = [picture](const Chain& chain, const ChainSummary& summary) { WriteChain(*picture, chain, summary); };
    writer.Patch = [](const PatchOutcome&) {};  // a patch is never drawn
    writer.End = [](const std::string&) {};     // the picture says how many files and breaks
    writer.Finish = [picture] {
        WriteOutput(SessionSvg(*picture));
        return picture->Failures.empty();
    };
    return writer;
}

// As the SVG writer, with the spectrum computed once the last file is in;
// an interrupt then writes nothing at all.
Writer MakeWaterfallWriter(const std::vector<std::string>& paths, const WaterfallOptions& waterfall, Console& console,
                           Clock clock) {
    auto picture = std::make_shared<SessionPicture>();
    picture->Paths = paths;
    picture->Utc = clock == Clock::Utc;
    auto gathering = std::make_shared<WaterfallGathering>();
    gathering->Out = &console;
    gathering->Options = &waterfall;
    Writer writer = MakeSvgWriter(paths, clock);
    writer.Record = [picture](const Recording& recording, const ChainColumns*) { Record(*picture, recording); };
    writer.Error = [picture](const std::string& path, const std::string& reason, const ChainColumns*) {
        Error(*picture, path, reason);
    };
    writer.Chain = [picture, gathering](const Chain& chain, const ChainSummary& summary) {
        WriteChain(*picture, chain, summary, gathering.get());
    };
    writer.Finish = [picture, gathering, waterfall, &console] {
        if (const std::string why = WindowRefused(waterfall, gathering->Seen, !gathering->Runs.empty());
            !why.empty()) {
            TellError(console, why + "; nothing is drawn");
            return false;
        }
        CutToWindow(*picture, waterfall);
        std::string summary;
        if (!DrawWaterfall(*picture, gathering->Runs, waterfall, console, summary)) {
            if (!summary.empty()) {
                TellError(console, summary);  // refused: too large to draw
            }
            return false;  // no half picture
        }
        WriteOutput(SessionSvg(*picture));
        if (!console.Quiet && !summary.empty()) {
            TellLine(console, summary);
        }
        return picture->Failures.empty();
    };
    return writer;
}

}  // namespace kalimber
