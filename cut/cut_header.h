// The header of one file of a cut: the first source file's, with the times
// of the samples it holds, true sizes and the link to the next part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "header/recording_header.h"

namespace kalimber::cut {

// The longest next-file name the AUXI chunk holds, with its NUL.
inline constexpr std::size_t MostLinkBytes = sizeof(AuxiChunk::NextFileName) - 1;

// The source's header with StartTime and StopTime (weekdays included), the
// RIFF and data sizes of dataBytes of samples, and NextFileName (empty for
// the last part). nullopt where a time lies outside the calendar or the
// name is too long.
std::optional<RecordingHeader> PartHeader(const RecordingHeader& source, std::int64_t startMs, std::int64_t stopMs,
                                          std::int64_t dataBytes, const std::string& nextName);

// A band cut's form: 16-bit or 32-bit float I/Q at rate, centred on centre
// and width wide.
void SetBandForm(RecordingHeader& header, std::uint32_t centre, std::uint32_t width, std::uint32_t rate, bool asFloat);

// OUT for the first part, OUT-002.wav, OUT-003.wav ... for the others: the
// name's stem, a dash and the part's number in three digits or more.
std::string PartName(const std::string& outName, std::size_t part);

}  // namespace kalimber::cut
