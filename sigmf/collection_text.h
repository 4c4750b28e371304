// The .sigmf-collection of a chain: its recordings in order, each named by
// its base name and held to its .sigmf-meta by that file's SHA-512.
#pragma once

#include <string>
#include <vector>

namespace kalimber::sigmf {

// One recording of a collection: its base name ("a01" for a01.wav and
// a01.sigmf-meta) and the exact text of its .sigmf-meta.
struct Stream {
    std::string Name;
    std::string MetaText;
};

// The collection's text, or empty where a SHA-512 could not be taken.
std::string CollectionText(const std::vector<Stream>& streams);

}  // namespace kalimber::sigmf
