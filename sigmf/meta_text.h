// The .sigmf-meta of one recording: SigMF metadata that describes the .wav in
// place, as a non-conforming dataset whose samples start after the header.
#pragma once

#include <string>

#include "session/recording.h"

namespace kalimber::sigmf {

inline constexpr const char* SigmfVersion = "1.2.0";
inline constexpr const char* ExtensionVersion = "1.0.0";
inline constexpr const char* MetaExtension = ".sigmf-meta";
inline constexpr const char* CollectionExtension = ".sigmf-collection";

// The metadata's text, or Why the recording gets none.
struct MetaFile {
    std::string Text;
    std::string Why;
};

// The text for recording, whose file is named dataset (its name alone, as
// the folder lists it); collection is the base name of the chain's
// .sigmf-collection, or empty. The same recording gives the same bytes.
MetaFile MetaText(const Recording& recording, const std::string& dataset, const std::string& collection);

// "2026-03-01T14:00:00.250Z", or empty where the stamp is no date and time
// that RFC 3339 can write (month 13, a year past 9999).
std::string Rfc3339(const TimeStamp& time);

// ours, the text this tool gives a file, with everything of there (a file
// this tool wrote before) that it did not write kept: keys of other
// programs and of users in each object, their extensions, their annotations
// and captures. This tool's own keys take ours's values, and its keys that
// ours no longer holds go. Where there is no JSON object, ours alone.
std::string KeepTheirs(const std::string& ours, const std::string& there);

// True for metadata that this tool wrote: a .sigmf-meta whose recorder is
// this tool, or a .sigmf-collection that declares this tool's extension.
bool WrittenByUs(const std::string& text);

}  // namespace kalimber::sigmf
