// A cut's header, made from its first source's: only the times, the two
// sizes and the link change; the format and the vendor chunk stay as they are.
#include "cut/cut_header.h"

#include <chrono>
#include <cstring>

#include "session/calendar.h"

namespace kalimber::cut {

// Besides the cases the declaration lists, it also gives nullopt for a negative dataBytes or for
// sizes that would not fit the 32-bit RIFF fields.
std::optional<RecordingHeader> PartHeader(const RecordingHeader& source, std::int64_t startMs, std::int64_t stopMs,
                                          std::int64_t dataBytes, const std::string& nextName) {
    const std::optional<TimeStamp> start = StampAt(Millis(std::chrono::milliseconds(startMs)));
    const std::optional<TimeStamp> stop = StampAt(Millis(std::chrono::milliseconds(stopMs)));
    if (!start || !stop || nextName.size() > MostLinkBytes || dataBytes < 0 ||
        dataBytes > 0xFFFFFFFFLL - static_cast<std::int64_t>(HeaderSize)) {
        return std::nullopt;
    }
    RecordingHeader header = source;
    header.Auxi.StartTime = *start;
    header.Auxi.StopTime = *stop;
    // The RIFF size counts every byte after its own 8-byte id and size fields.
    header.Riff.Size.Set(static_cast<std::uint32_t>(dataBytes + static_cast<std::int64_t>(HeaderSize) - 8));
    header.Data.Size.Set(static_cast<std::uint32_t>(dataBytes));
    // The whole field is zeroed first, so no byte of the source's link is left behind; the length
    // check keeps at least one NUL at the end.
    std::memset(header.Auxi.NextFileName, 0, sizeof header.Auxi.NextFileName);
    std::memcpy(header.Auxi.NextFileName, nextName.data(), nextName.size());
    return header;
}

void SetBandForm(RecordingHeader& header, std::uint32_t centre, std::uint32_t width, std::uint32_t rate, bool asFloat) {
    const std::int16_t bits = asFloat ? 32 : 16;
    // Bytes in one frame of two channels: 4 for 16-bit, 8 for float.
    const std::int16_t align = static_cast<std::int16_t>(2 * bits / 8);
    // In WAV, format tag 3 is IEEE float and 1 is integer PCM.
    header.Fmt.AudioFormat.Set(asFloat ? 3 : 1);
    header.Fmt.NumChannels.Set(2);
    header.Fmt.SampleRate.Set(rate);
    header.Fmt.ByteRate.Set(rate * static_cast<std::uint32_t>(align));
    header.Fmt.BlockAlign.Set(align);
    header.Fmt.BitPerSample.Set(bits);
    header.Auxi.CenterFreq.Set(centre);
    header.Auxi.Bandwidth.Set(width);
}

std::string PartName(const std::string& outName, std::size_t part) {
    if (part <= 1) {
        return outName;
    }
    const std::size_t dot = outName.rfind('.');
    // A dot at position 0 counts as no extension. For part 2, "cut.wav" and "cut" both give
    // "cut-002.wav"; part 1234 gives "cut-1234.wav".
    const std::string stem = dot == std::string::npos || dot == 0 ? outName : outName.substr(0, dot);
    const std::string extension = dot == std::string::npos || dot == 0 ? ".wav" : outName.substr(dot);
    std::string number = std::to_string(part);
    number.insert(0, number.size() < 3 ? 3 - number.size() : 0, '0');
    return stem + "-" + number + extension;
}

}  // namespace kalimber::cut
