// The repairs of one file worked out on its header image: the edits asked
// for, a session's plan for it, and what --where leaves aside.
#include "repair/repair.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "session/calendar.h"
#include "session/field_values.h"
#include "platform/platform.h"
#include "platform/unicode.h"

namespace kalimber {
namespace {

// StartTime, StopTime and NextFileName are named rows; the two size rows below are picked by their
// place in the table instead.
constexpr const FieldRow& kStart = field::StartTime;
constexpr const FieldRow& kStop = field::StopTime;
constexpr const FieldRow& kNext = field::NextFileName;
// The RIFF size is the table's second row and the data size its last; the static_asserts pin their
// offsets and chunks, so a reordered table fails to build instead of sending --fix-sizes into
// other fields.
constexpr const FieldRow& kRiffSize = FieldTable[1];
constexpr const FieldRow& kDataSize = FieldTable[FieldCount - 1];
static_assert(kRiffSize.Offset == 4 && kRiffSize.Chunk == ChunkKind::Riff);
static_assert(kDataSize.Offset == 312 && kDataSize.Chunk == ChunkKind::Data);

// Indexes ChunkTable by the enum's value, so the table has to list chunks in the enum's order.
const ChunkRow& Chunk(ChunkKind kind) {
    return ChunkTable[static_cast<std::size_t>(kind)];
}

// Copies exactly row.Width bytes into the header image at the field's offset; the caller must pass
// at least that many bytes.
void Store(RecordingHeader& header, const FieldRow& row, const void* bytes) {
    std::memcpy(HeaderBytes(header) + row.Offset, bytes, row.Width);
}

// Packs value into a LeU32 and stores its bytes; here it writes only the RIFF and data size
// fields.
void StoreNumber(RecordingHeader& header, const FieldRow& row, std::uint32_t value) {
    LeU32 field{};
    field.Set(value);
    Store(header, row, field.bytes.data());
}

// Moves a time field by ms; the reason where it cannot be moved.
std::string Move(RecordingHeader& header, const FieldRow& row, std::int64_t ms) {
    // The field changes only when both the stored stamp and the moved one are real dates; on
    // either refusal the header is left as it was. A shift of -3600000 moves the stamp one hour
    // earlier.
    const TimeStamp stored = FieldTime(header, row);
    const std::optional<Millis> instant = StampInstant(stored);
    if (!instant) {
        return std::string(row.Label) + " " + TimeText(stored) + " is no real date from 1601 to 30827";
    }
    const std::optional<TimeStamp> moved = StampAt(*instant + std::chrono::milliseconds{ms});
    if (!moved) {
        return std::string(row.Label) + " would leave the years 1601 to 30827";
    }
    Store(header, row, &*moved);
    return "";
}

// Why a file has no duration to set its StopTime from.
std::string NoDuration(const Recording& now) {
    // A failed check is reported before the block mode, since a file that fails it has no mode
    // worth naming.
    if (now.Check != RecordingCheck::Ok) {
        return std::string("no duration: the file is ") + CheckName(now.Check);
    }
    return "no duration: block mode " + std::to_string(BlockMode(now.Header)) + " keeps none";
}

// The format field that leaves a file no duration (0, or negative where it
// is signed), named with its value; empty where the format has one.
std::string BrokenFormat(const RecordingHeader& header) {
    // Each value is widened to int64, so a signed field's negative value prints as negative; the
    // first field at 0 or below is named, for example "SampleRate 0".
    const std::pair<const char*, std::int64_t> fields[] = {{"SampleRate", header.Fmt.SampleRate.Get()},
                                                           {"NumChannels", header.Fmt.NumChannels.Get()},
                                                           {"BlockAlign", header.Fmt.BlockAlign.Get()},
                                                           {"BitPerSample", header.Fmt.BitPerSample.Get()}};
    for (const auto& [name, value] : fields) {
        if (value <= 0) {
            return std::string(name) + " " + std::to_string(value);
        }
    }
    return "";
}

}  // namespace

// Each --where is compared as text with FieldText, and the first that differs is reported; a null
// row stands for the file's check, named by CheckLabel. Control bytes are escaped so the reason
// stays on one line.
std::string Mismatch(const Recording& recording, const std::vector<FieldWanted>& wheres) {
    for (const FieldWanted& wanted : wheres) {
        const std::string value = FieldText(recording, wanted.Row);
        if (value != wanted.Value) {
            const std::string name = wanted.Row == nullptr ? CheckLabel : FieldName(*wanted.Row);
            return name + " is " + EscapeControls(value) + ", not " + EscapeControls(wanted.Value);
        }
    }
    return "";
}

// Starts from the header as read, so fields no edit touches keep their bytes. Each refusal returns
// at once and may leave After partly edited, as the --set values are stored before the plan and
// the time steps are checked.
PlannedEdit PlanEdit(const Recording& now, const PatchRequest& request, const FilePlan* plan) {
    const Repairs& edits = request.Edits;
    PlannedEdit edit;
    edit.After = now.Header;
    // A skipped file returns before any field is gathered, so its line names none.
    if (std::string why = Mismatch(now, request.Wheres); !why.empty()) {
        edit.Skipped = std::move(why);
        return edit;
    }
    // --shift and --start both rewrite StartTime and StopTime by one amount, keeping the span
    // between them.
    const bool moves = edits.ShiftMs || edits.Start;
    // Walking the table, not the options, keeps Fields in layout order whatever order the options
    // came in.
    for (const FieldRow& row : FieldTable) {
        const bool set = std::any_of(edits.Sets.begin(), edits.Sets.end(),
                                     [&](const FieldSetting& s) { return s.Row == &row; });
        if (set || (&row == &kStart && moves) || (&row == &kStop && (moves || edits.StopFromDuration)) ||
            (&row == &kNext && edits.Relink) || ((&row == &kRiffSize || &row == &kDataSize) && edits.FixSizes)) {
            edit.Fields.push_back(&row);
        }
    }
    const bool auxi = std::any_of(edit.Fields.begin(), edit.Fields.end(),
                                  [](const FieldRow* row) { return row->Chunk == ChunkKind::Auxi; });
    if (auxi && !HoldsChunk(now, Chunk(ChunkKind::Auxi))) {
        edit.Refused = "no AUXI chunk in this file";
        return edit;
    }
    if (edits.FixSizes && !(HoldsChunk(now, Chunk(ChunkKind::Riff)) && HoldsChunk(now, Chunk(ChunkKind::Data)))) {
        edit.Refused = "no RIFF chunk at byte 0 and data chunk at byte 308 in this file";
        return edit;
    }
    for (const FieldSetting& setting : edits.Sets) {
        Store(edit.After, *setting.Row, setting.Bytes.data());
    }
    if (plan != nullptr && !plan->Refused.empty()) {
        edit.Refused = plan->Refused;
        return edit;
    }
    // With --chain the chain's move is taken, so each file of it moves alike; otherwise the move
    // is this file's own. A wanted start of 10:00:00 and a stored 09:59:30 give 30000 ms.
    std::optional<std::int64_t> shift = edits.ShiftMs;
    if (edits.Start) {
        if (request.Chain) {
            if (plan == nullptr || !plan->ShiftMs) {
                edit.Refused = "in no chain found before the writes";
                return edit;
            }
            shift = plan->ShiftMs;
        } else if (const std::optional<Millis> from = StampInstant(FieldTime(now.Header, kStart)); !from) {
            edit.Refused = "StartTime " + TimeText(FieldTime(now.Header, kStart)) + " is no real date from 1601 to 30827";
            return edit;
        } else {
            shift = (*StampInstant(*edits.Start) - *from).count();
        }
    }
    if (shift) {
        for (const FieldRow* row : {&kStart, &kStop}) {
            if (std::string why = Move(edit.After, *row, *shift); !why.empty()) {
                edit.Refused = std::move(why);
                return edit;
            }
        }
    }
    // Reads the start from After, so a shift made above is counted: a start of 12:00:00.000 and a
    // duration of 90500 ms give a stop of 12:01:30.500.
    if (edits.StopFromDuration) {
        const TimeStamp start = FieldTime(edit.After, kStart);
        const std::optional<Millis> from = StampInstant(start);
        if (!now.Duration) {
            edit.Refused = NoDuration(now);
            return edit;
        }
        // A broken format gives a duration of 0: none to set the stop from.
        if (const std::string broken = BrokenFormat(now.Header); !broken.empty()) {
            edit.Refused = "no duration: the format's " + broken + " leaves the file none";
            return edit;
        }
        if (!from) {
            edit.Refused = "StartTime " + TimeText(start) + " is no real date from 1601 to 30827";
            return edit;
        }
        // Past the calendar's span, the stop would leave its years anyway.
        const std::uint64_t duration = std::min<std::uint64_t>(*now.Duration, std::uint64_t{1} << 60);
        const std::optional<TimeStamp> stop =
            StampAt(*from + std::chrono::milliseconds{static_cast<std::int64_t>(duration)});
        if (!stop) {
            edit.Refused = "StopTime would leave the years 1601 to 30827";
            return edit;
        }
        Store(edit.After, kStop, &*stop);
    }
    if (edits.Relink) {
        // A plan's NextName is empty for the last file of a chain, and then the zeroed buffer
        // clears the field.
        if (plan == nullptr || !plan->NextName) {
            edit.Refused = "not found before the writes";
            return edit;
        }
        if (plan->NextName->size() > kNext.Width) {
            edit.Refused = "the next file's name is longer than 96 bytes";
            return edit;
        }
        // Zeroing the buffer clears every byte after a shorter name.
        std::uint8_t name[96] = {};
        std::memcpy(name, plan->NextName->data(), plan->NextName->size());
        Store(edit.After, kNext, name);
    }
    if (edits.FixSizes) {
        // Sizes past the 32-bit field are capped at 4294967295. A 1000000-byte file gets a RIFF
        // size of 999992, the file less its 8-byte RIFF header.
        const auto fit = [](std::int64_t size) {
            return static_cast<std::uint32_t>(std::min<std::int64_t>(size, 4294967295));
        };
        StoreNumber(edit.After, kRiffSize, fit(now.Size - 8));
        StoreNumber(edit.After, kDataSize, fit(now.Size - static_cast<std::int64_t>(HeaderSize)));
    }
    return edit;
}

}  // namespace kalimber
