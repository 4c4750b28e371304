// Rows of --sigmf as a user runs it: a chain's files and collection, forks and
// loops kept out, forms without a type, foreign files, repeats and failures.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/whole_file.h"
#include "tests/process_harness.h"
#include "tests/row_kit.h"
#include "tools/sample_recording.h"

namespace kalimber::test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes into a string, so hashes and comparisons see the exact bytes
// written.
std::string Text(const std::string& path) {
    const Bytes bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each file in d/ ending in .sigmf-meta or .sigmf-collection, or a temporary one.
std::vector<std::string> Written(const std::string& folder) {
    // Looks at any folder given, not only d; a name containing ".sigmf-" or ".tmp" anywhere
    // counts.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".sigmf-") != std::string::npos || name.find(".tmp") != std::string::npos) {
            names.push_back(name);
        }
    }
    // Sorted because directory order is not fixed, so lists can be compared whole.
    std::sort(names.begin(), names.end());
    return names;
}

// The collection's streams, each checked against its .sigmf-meta by hash.
std::function<void(const Exit&)> Streams(const std::string& collection, std::vector<std::string> names) {
    // Captures by value, since the closure runs after SigmfCases has returned.
    return [collection, names](const Exit&) {
        const nlohmann::json doc = nlohmann::json::parse(Text("d/" + collection));
        std::vector<std::string> listed;
        for (const auto& stream : doc["collection"]["core:streams"]) {
            listed.push_back(stream["name"]);
            // Each stream name is a base name; its metadata lives in d/<name>.sigmf-meta.
            const std::string meta = Text("d/" + stream["name"].get<std::string>() + ".sigmf-meta");
            // The hash must be over the file's bytes exactly as they are now on disk.
            EXPECT_EQ(stream["hash"], Sha512Hex(meta));
            // The collection name is the file name up to its first '.', e.g. "a" for
            // "a.sigmf-collection".
            EXPECT_EQ(nlohmann::json::parse(meta)["global"]["core:collection"], collection.substr(0, collection.find('.')));
        }
        // Order matters: streams must be listed in chain order.
        EXPECT_EQ(listed, names);
    };
}

// Moves each file of a row under d/ so the run can be pointed at the folder.
std::vector<File> InFolder(std::vector<File> files) {
    for (File& file : files) {
        file.path = "d/" + file.path;
    }
    return files;
}

// 24-bit samples with a block align of 6 (2 × 3 bytes): a form SigMF has no type for.
Bytes TwentyFourBit() {
    RecordingHeader header = sample::MakeHeader(6000);
    header.Fmt.BitPerSample.Set(24);
    header.Fmt.BlockAlign.Set(6);
    return RecordingWith(header, 6000);
}

std::vector<Case> SigmfCases() {
    const RowKit kit = MakeRowKit();
    // kit.sep is the path separator as the program prints it, so expected lines match on every
    // platform.
    const std::string d = "d" + kit.sep;
    std::string five;
    // One line per chain member and one for the collection, giving the "6 written" count.
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        five += d + name + ".sigmf-meta: written\n";
    }
    five += d + "a.sigmf-collection: written\n";
    std::vector<File> forked = InFolder(ChainOfFive());
    // f names c as its next file, but c already follows b in a's chain, so f stays out of it.
    forked.push_back({"d/f.wav", Part(2000, "c.wav"), {}});  // a fork: c is a's already
    // x and y name each other, so neither is a head; they still get their own collection, named
    // after x.
    forked.push_back({"d/x.wav", Part(4000, "y.wav"), {}});  // a loop of two, with no head
    forked.push_back({"d/y.wav", Part(4160, "x.wav"), {}});
    std::vector<File> foreign = InFolder(ChainOfFive());
    const std::string theirs = "{\"global\": {\"core:recorder\": \"another program\"}}\n";
    // A .sigmf-meta another program wrote sits where c's would go.
    foreign.push_back({"d/c.sigmf-meta", Bytes(theirs.begin(), theirs.end()), {}});
    const Bytes sample = kit.sample;
    std::vector<File> recursive;
    // The chain goes under d/s and a single recording stays in d, to check that -r keeps each
    // collection in its own folder.
    for (File file : ChainOfFive()) {
        recursive.push_back({"d/s/" + file.path, file.bytes, {}});
    }
    recursive.push_back({"d/z.wav", sample, {}});
    const Case rows[] = {
        {"a chain: a .sigmf-meta beside each file and a collection over their hashes", Where::Everywhere,
         InFolder(ChainOfFive()), {"--sigmf", "d"}, 0, five, "6 written, 0 unchanged, 0 refused, 0 failed\n",
         {}, Streams("a.sigmf-collection", {"a", "b", "c", "d", "e"})},
        {"a fork and a loop kept out of a chain, as --chain keeps them", Where::Everywhere, forked,
         {"-q", "--sigmf", "d"}, 0, "", "", {},
         [](const Exit& exit) {
             // Both the a chain and the x/y loop get a collection, each listing its own members in
             // order.
             Streams("a.sigmf-collection", {"a", "b", "c", "d", "e"})(exit);
             Streams("x.sigmf-collection", {"x", "y"})(exit);
             EXPECT_EQ(Written("d"), (std::vector<std::string>{
                                         "a.sigmf-collection", "a.sigmf-meta", "b.sigmf-meta", "c.sigmf-meta",
                                         "d.sigmf-meta", "e.sigmf-meta", "f.sigmf-meta", "x.sigmf-collection",
                                         "x.sigmf-meta", "y.sigmf-meta"}));
             // f belongs to no chain, so it gets a .sigmf-meta without a collection.
             EXPECT_FALSE(nlohmann::json::parse(Text("d/f.sigmf-meta"))["global"].contains("core:collection"));
         }},
        {"a form SigMF has no type for is named, and gets no file", Where::Everywhere,
         {{"d/a.wav", TwentyFourBit(), {}}, {"d/b.wav", sample, {}}}, {"--sigmf", "d"}, 1,
         d + "b.sigmf-meta: written\n",
         "kalimber: " + d + "a.wav: no SigMF file: SigMF has no type for 24-bit integer samples\n"
         "1 written, 0 unchanged, 1 refused, 0 failed\n"},
        {"a file another program wrote is never replaced, and the chain gets no collection", Where::Everywhere,
         foreign, {"-q", "--sigmf", "d"}, 1, "",
         "kalimber: " + d + "c.sigmf-meta: not replaced: it was not written by kalimber\n"
         "kalimber: " + d + "a.sigmf-collection: not written: " + d + "c.wav of its chain cannot take its .sigmf-meta\n",
         {},
         [theirs](const Exit&) {
             // The foreign file keeps its bytes exactly.
             EXPECT_EQ(Text("d/c.sigmf-meta"), theirs);
             EXPECT_FALSE(fs::exists("d/a.sigmf-collection"));
             // No file names a collection that is not there.
             for (const char* name : {"d/a.sigmf-meta", "d/b.sigmf-meta", "d/d.sigmf-meta", "d/e.sigmf-meta"}) {
                 // Since the collection was not written, no member's metadata may point to it.
                 EXPECT_FALSE(nlohmann::json::parse(Text(name))["global"].contains("core:collection")) << name;
             }
         }},
        {"--dry-run lists what would be written and writes nothing", Where::Everywhere, InFolder(ChainOfFive()),
         {"--sigmf", "--dry-run", "d/a.wav"}, 0, "*", "*", {},
         [d](const Exit& exit) {
             // Outputs are checked here by part, since the full lists are long.
             EXPECT_NE(exit.out.find(d + "c.sigmf-meta: would be written\n"), std::string::npos);
             EXPECT_NE(exit.err.find("6 would be written, 0 unchanged"), std::string::npos);
             // A dry run leaves no .sigmf file and no temporary file.
             EXPECT_TRUE(Written("d").empty());
         }},
        {"a second run gives the same bytes and writes nothing", Where::Everywhere, InFolder(ChainOfFive()),
         {"-q", "--sigmf", "d"}, 0, "", "", {},
         [](const Exit&) {
             const std::string meta = Text("d/b.sigmf-meta");
             const std::string collection = Text("d/a.sigmf-collection");
             // A second run over the first run's output; unchanged files must keep their bytes.
             const Exit again = RunToExit(".", {"--sigmf", "d"});
             EXPECT_EQ(again.status, 0);
             // All six files are unchanged, so nothing is rewritten.
             EXPECT_NE(again.err.find("0 written, 6 unchanged, 0 refused, 0 failed"), std::string::npos);
             EXPECT_EQ(Text("d/b.sigmf-meta"), meta);
             EXPECT_EQ(Text("d/a.sigmf-collection"), collection);
         }},
        {"a user's annotation, keys and extension are kept by a run that follows, and the collection hashes them",
         Where::Everywhere, InFolder(ChainOfFive()), {"-q", "--sigmf", "d"}, 0, "", "", {},
         [d](const Exit&) {
             // ordered_json keeps the key order the file had, so only the edits differ.
             nlohmann::ordered_json meta = nlohmann::ordered_json::parse(Text("d/b.sigmf-meta"));
             meta["global"]["core:author"] = "an operator";
             meta["global"]["core:extensions"].push_back({{"name", "antenna"}, {"version", "1.0.0"}, {"optional", true}});
             meta["global"]["antenna:gain"] = 3;
             meta["captures"][0]["core:global_index"] = 0;
             meta["annotations"].push_back({{"core:sample_start", 100}, {"core:sample_count", 50}, {"core:label", "a burst"}});
             meta["user"] = true;
             // Written with indentation, unlike the program's own output, so the next run sees
             // different bytes and replaces the file.
             const std::string edited = meta.dump(2) + "\n";
             std::ofstream("d/b.sigmf-meta", std::ios::binary) << edited;
             // The run must keep the user's key, extension, capture key, annotation and top-level
             // member, while taking core:recorder as its own.
             const Exit again = RunToExit(".", {"--sigmf", "d"});
             EXPECT_EQ(again.status, 0) << again.err;
             const nlohmann::json now = nlohmann::json::parse(Text("d/b.sigmf-meta"));
             EXPECT_EQ(now["global"]["core:author"], "an operator");
             EXPECT_EQ(now["global"]["antenna:gain"], 3);
             EXPECT_EQ(now["global"]["core:extensions"].size(), 2u);
             EXPECT_EQ(now["captures"][0]["core:global_index"], 0);
             ASSERT_EQ(now["annotations"].size(), 1u);
             EXPECT_EQ(now["annotations"][0]["core:label"], "a burst");
             EXPECT_EQ(now["user"], true);
             EXPECT_EQ(now["global"]["core:recorder"], "kalimber 1.0");
             EXPECT_NE(again.out.find(d + "b.sigmf-meta: replaced"), std::string::npos) << again.out;
             // A third run finds the merged files as it would write them, so all six are unchanged
             // and the collection's hashes still match.
             const Exit third = RunToExit(".", {"--sigmf", "d"});
             EXPECT_NE(third.err.find("0 written, 6 unchanged"), std::string::npos) << third.err;
             Streams("a.sigmf-collection", {"a", "b", "c", "d", "e"})(third);
         }},
        {"a name with spaces and letters beyond ASCII", Where::Everywhere, {{"d/b c \xC3\xBC.wav", sample, {}}},
         {"--sigmf", "d/b c \xC3\xBC.wav"}, 0,
         "d/b c \xC3\xBC.sigmf-meta: written\n", "1 written, 0 unchanged, 0 refused, 0 failed\n", {},
         [](const Exit&) {
             // The dataset name is written in UTF-8, as the file name is.
             EXPECT_EQ(nlohmann::json::parse(Text("d/b c \xC3\xBC.sigmf-meta"))["global"]["core:dataset"],
                       "b c \xC3\xBC.wav");
         }},
        {"a name that would forge a line or reach the terminal is shown escaped", Where::LinuxOnly,
         {{"d/a\n\x1B[2Jb.wav", sample, {}}}, {"--sigmf", "d"}, 0,
         "d/a\\x0A\\x1B[2Jb.sigmf-meta: written\n", "1 written, 0 unchanged, 0 refused, 0 failed\n"},
        {"a name that would turn the line around, or is no UTF-8, is shown escaped", Where::LinuxOnly,
         {{"d/r\u202Eb.wav", sample, {}}, {"d/x\x9B.wav", sample, {}}}, {"--sigmf", "d"}, 1,
         "d/r\\xE2\\x80\\xAEb.sigmf-meta: written\n",
         "kalimber: d/x\\x9B.wav: no SigMF file: its name is not UTF-8, and SigMF names the dataset by its name\n"
         "1 written, 0 unchanged, 1 refused, 0 failed\n"},
        {"a write that fails is told for its file, and leaves no temporary file", Where::Direct,
         {{"d/a.wav", sample, {}}}, {"--sigmf", "d"}, 1, "",
         "kalimber: d/a.sigmf-meta: not written: File too large\n0 written, 0 unchanged, 0 refused, 1 failed\n",
         FileSizeLimit(100),
         [](const Exit&) { EXPECT_TRUE(Written("d").empty()); }},
        {"two recordings of one base name never share a .sigmf-meta", Where::LinuxOnly,
         {{"d/a.WAV", sample, {}}, {"d/a.wav", sample, {}}}, {"--sigmf", "d"}, 1,
         "d/a.sigmf-meta: written\n",
         "kalimber: d/a.sigmf-meta: not written: another recording of this run has the name a\n"
         "1 written, 0 unchanged, 1 refused, 0 failed\n", {},
         [](const Exit&) {
             // Only a.WAV got the file, since it came first; a.wav is refused instead of
             // overwriting it.
             EXPECT_EQ(nlohmann::json::parse(Text("d/a.sigmf-meta"))["global"]["core:dataset"], "a.WAV");
         }},
        {"-r: the chains of every subfolder, each collection in its own folder", Where::Everywhere, recursive,
         {"-q", "--sigmf", "-r", "d"}, 0, "", "", {},
         [](const Exit&) {
             // Only z's metadata is in d itself; the chain's five files and its collection are in
             // d/s.
             EXPECT_EQ(Written("d"), (std::vector<std::string>{"z.sigmf-meta"}));
             // Five .sigmf-meta files plus a.sigmf-collection.
             EXPECT_EQ(Written("d/s").size(), 6u);
             const nlohmann::json doc = nlohmann::json::parse(Text("d/s/a.sigmf-collection"));
             EXPECT_EQ(doc["collection"]["core:streams"].size(), 5u);
         }},
        {"a folder without a .wav file, and a file that is not a recording", Where::Everywhere,
         {{"e/notes.txt", {}, {}}, {"x.wav", kit.plain, {}}}, {"--sigmf", "e", "x.wav"}, 1,
         "", "*", {},
         [](const Exit& exit) {
             // Only x.wav counts as refused; the empty folder is reported without being counted.
             EXPECT_NE(exit.err.find("0 written, 0 unchanged, 1 refused, 0 failed\n"), std::string::npos) << exit.err;
             EXPECT_NE(exit.err.find("e: no .wav files"), std::string::npos) << exit.err;
             EXPECT_NE(exit.err.find("x.wav: no SigMF file: not a recording that passes the check (not-orva)"),
                       std::string::npos) << exit.err;
         }},
        {"--sigmf writes metadata only: a report form does not go with it", Where::Everywhere,
         {{"a.wav", sample, {}}}, {"--sigmf", "--json", "a.wav"}, 2, "",
         "kalimber: --sigmf writes SigMF files beside the recordings; --json does not go with it\n" + kit.usageHint},
        {"--sigmf and an edit", Where::Everywhere, {{"a.wav", sample, {}}}, {"--sigmf", "--cf", "7M", "a.wav"}, 2, "",
         "kalimber: --sigmf writes SigMF files beside the recordings; an edit does not go with it\n" + kit.usageHint},
    };
    // Copies the array into the vector that ValuesIn takes.
    return {std::begin(rows), std::end(rows)};
}

// Each case becomes a CommandLineRow test named by RowName.
INSTANTIATE_TEST_SUITE_P(Sigmf, CommandLineRow, ::testing::ValuesIn(SigmfCases()), RowName);

}  // namespace
}  // namespace kalimber::test
