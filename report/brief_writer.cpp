// The brief writer: one line a file for people, in columns of fixed width,
// each value the header's own only formatted, and one line a chain.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/writers.h"
#include "platform/unicode.h"

namespace kalimber {
namespace {

// References to the field table's own rows, read by StartColumn and Record; a reference, so a
// change to a row's offset or label in the table carries through here.
constexpr const FieldRow& kStart = field::StartTime;
constexpr const FieldRow& kCenter = field::CenterFreq;
constexpr const FieldRow& kBandwidth = field::Bandwidth;
constexpr const FieldRow& kNext = field::NextFileName;

// The columns' widths; the path comes last and takes what it needs.
constexpr std::size_t kTimeWidth = 23;       // 2026-11-28 23:52:00.000
constexpr std::size_t kDurationWidth = 12;   // 0:01:00.000, hours as many as there are
constexpr std::size_t kHertzWidth = 15;      // 4294967.295 kHz
constexpr std::size_t kCheckWidth = 19;      // unsupported-version

// Pads on the right up to width. Text already at or past the width comes back whole and uncut, so
// a long value pushes the later columns along rather than losing characters.
std::string Left(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// Pads on the left, so numbers in a column line up by their last digit; like Left, it never cuts.
std::string Right(const std::string& text, std::size_t width) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// 7100000 -> "7100.000 kHz".
std::string KiloHertz(std::int64_t hertz) {
    // 7100000 gives thousandths "0" and whole 7100, then two zeros pad it to "7100.000 kHz";
    // 150000 gives "150.000 kHz".
    const std::string thousandths = std::to_string(hertz % 1000);
    std::string text = std::to_string(hertz / 1000);
    text += ".";
    text.append(3 - thousandths.size(), '0');
    text += thousandths;
    text += " kHz";
    return text;
}

// Start and check are left-aligned, duration and both frequencies right-aligned, and the path goes
// last with no padding, each column after two spaces.
std::string Line(const std::string& start, const std::string& duration, const std::string& center,
                 const std::string& bandwidth, const std::string& check, const std::string& path) {
    std::string line = Left(start, kTimeWidth);
    for (const std::string& column : {Right(duration, kDurationWidth), Right(center, kHertzWidth),
                                      Right(bandwidth, kHertzWidth), Left(check, kCheckWidth), path}) {
        line += "  ";
        line += column;
    }
    line += "\n";
    return line;
}

// The heading row goes through the same Line as every record, so the labels sit over their
// columns; the StartTime label carries the clock's mark.
void Begin(Clock clock) {
    const std::string start = std::string(field::StartTime.Label) + ClockMark(clock);
    WriteOutput(Line(start, "Duration", field::CenterFreq.Label, field::Bandwidth.Label, CheckLabel, "Path"));
}

// The StartTime column: as stored, or in UTC ("-" where there is none).
std::string StartColumn(const Recording& recording, Clock clock) {
    // Under UTC the time comes from UtcTimesOf, with "-" where it gives no start time; otherwise
    // it is the stored field as TimeText shows it.
    if (clock == Clock::Utc) {
        const UtcTimes utc = UtcTimesOf(recording);
        return utc.Start.empty() ? "-" : utc.Start;
    }
    return TimeText(FieldTime(recording.Header, kStart));
}

void Record(const Recording& recording, Clock clock) {
    // The auxi chunk's row, found in ChunkTable at the index of its ChunkKind value.
    static constexpr const ChunkRow& kAuxi = ChunkTable[static_cast<std::size_t>(ChunkKind::Auxi)];
    // The start, centre, bandwidth and next-file fields are read only where the file holds that
    // chunk. Without it those columns are "-" and next stays empty, so no arrow is added.
    const bool auxi = HoldsChunk(recording, kAuxi);
    const std::string next = auxi ? FieldString(recording.Header, kNext) : "";
    std::string path = EscapeControls(recording.Text);
    // The next file is shown on the same line, such as "a.wav -> b.wav", with both names escaped.
    if (!next.empty()) {
        path += " -> ";
        path += EscapeControls(next);
    }
    WriteOutput(Line(auxi ? StartColumn(recording, clock) : "-",
                     recording.Duration ? DurationText(*recording.Duration) : "-",
                     auxi ? KiloHertz(FieldNumber(recording.Header, kCenter)) : "-",
                     auxi ? KiloHertz(FieldNumber(recording.Header, kBandwidth)) : "-", CheckName(recording.Check),
                     path));
}

// The path column carries "path: reason" and the check column says "unreadable"; every other
// column is "-". The chain columns are not used.
void Error(const std::string& path, const std::string& reason, const ChainColumns*) {
    std::string shown = EscapeControls(path);
    shown += ": ";
    shown += EscapeControls(reason);
    WriteOutput(Line("-", "-", "-", "-", "unreadable", shown));
}

// "chain a.wav: 5 files, 2021-04-17 14:03:09.045 to 2021-04-17 14:03:09.845,
// 0:00:00.800, 1 break: b.wav -> c.wav gap 5000 ms".
void WriteChain(const Chain& chain, const ChainSummary& summary, Clock clock) {
    // Each break becomes "from -> to " followed by its BreakText. The missing, loop and fork ends
    // follow, each under its label, so the count printed later includes them.
    std::vector<std::string> breaks;
    for (const ChainBreak& b : summary.Breaks) {
        std::string text = EscapeControls(b.From);
        text += " -> ";
        text += EscapeControls(b.To);
        text += " ";
        text += BreakText(b);
        breaks.push_back(std::move(text));
    }
    // Each pair refers to the chain's optional instead of copying it; only the ends that are
    // present add an entry.
    const std::pair<const char*, const std::optional<ChainEnd>&> ends[] = {
        {"Missing: ", chain.Missing}, {"Loop: ", chain.Loop}, {"Fork: ", chain.Fork}};
    for (const auto& [label, end] : ends) {
        if (end) {
            std::string text = label;
            text += EscapeControls(EndName(*end));
            breaks.push_back(std::move(text));
        }
    }
    std::string line = "chain ";
    // The chain is named by its first file, so this needs at least one file in chain.Files.
    line += EscapeControls(chain.Files.front().Text);
    line += ": ";
    line += std::to_string(chain.Files.size());
    line += chain.Files.size() == 1 ? " file, " : " files, ";
    if (clock == Clock::Utc) {
        const UtcTimes utc = UtcTimesOf(chain);
        // Both UTC times end with " UTC", or the line says "no UTC (why)" where UtcTimesOf gives a
        // reason.
        line += utc.Why.empty() ? utc.Start + " to " + utc.Stop + " UTC" : "no UTC (" + EscapeControls(utc.Why) + ")";
    } else {
        line += TimeText(summary.StartTime);
        line += " to ";
        line += TimeText(summary.StopTime);
    }
    line += ", ";
    line += DurationText(summary.WavFileDurationMillisec);
    line += ", ";
    // "holds together" only where there are no breaks and no missing, loop or fork end.
    if (breaks.empty()) {
        line += "holds together";
    } else {
        line += std::to_string(breaks.size());
        line += breaks.size() == 1 ? " break: " : " breaks: ";
        for (std::size_t i = 0; i < breaks.size(); ++i) {
            line += i == 0 ? "" : "; ";
            line += breaks[i];
        }
    }
    line += "\n";
    WriteOutput(line);
}

}  // namespace

// Each function captures the clock; Error already matches the writer's signature and goes in as it
// is. The members not set here stay as BaseWriter made them.
Writer MakeBriefWriter(Console& console, Clock clock) {
    Writer writer = BaseWriter(console);
    writer.Begin = [clock] { Begin(clock); };
    writer.Record = [clock](const Recording& recording, const ChainColumns*) { Record(recording, clock); };
    writer.Error = Error;
    writer.Chain = [clock](const Chain& chain, const ChainSummary& summary) { WriteChain(chain, summary, clock); };
    return writer;
}

}  // namespace kalimber
