// Fuzz target: the SigMF metadata of any header, and the look at a file that
// is in its place. The first 316 bytes are a recording (its size the input's),
// all of it the file found where a .sigmf-meta would go.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "session/recording.h"
#include "sigmf/meta_text.h"

using namespace kalimber;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) {
        return -1;
    }
    fuzz::EnterScratchFolder();
    fuzz::WriteWhole("a.wav", data, size);
    const Recording recording = LoadRecording(FoundPath{"a.wav", "a.wav", ""});
    const std::string name(reinterpret_cast<const char*>(data), size < 12 ? size : 12);
    const sigmf::MetaFile meta = sigmf::MetaText(recording, name, name);
    fuzz::Require(meta.Text.empty() != meta.Why.empty(), "a text or a reason, never both");
    if (!meta.Text.empty()) {
        const nlohmann::json doc = nlohmann::json::parse(meta.Text, nullptr, false);
        fuzz::Require(!doc.is_discarded() && doc.contains("global") && doc.contains("captures"), "valid JSON");
        fuzz::Require(sigmf::WrittenByUs(meta.Text), "its own text is known as its own");
        fuzz::Require(doc["captures"][0]["core:header_bytes"] == 316, "the header skipped");
    }
    sigmf::WrittenByUs(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
