// How a metadata file goes beside a recording: a new one created, one of this
// tool's replaced whole, one that another program wrote never touched.
#pragma once

#include <filesystem>
#include <string>

namespace kalimber::sigmf {

enum class PutResult { Written, Replaced, Unchanged, WouldWrite, WouldReplace, Foreign, Failed };

struct PutOutcome {
    PutResult Result = PutResult::Failed;
    std::string Error;  // of Foreign and Failed: why
    std::string Text;   // what the file holds now (or would): text with what others wrote there kept
};

// Puts text at path: where nothing is there, a new file; where a file of
// this tool is there (one that appeared meanwhile too, as another run
// writes it), the new text in its place at once, with every key, extension,
// capture and annotation of others in it kept; where those bytes are there
// already, nothing. A file of another program, or anything that is not a
// regular file, is left alone. A dry run looks and writes nothing.
PutOutcome PutOwnFile(const std::filesystem::path& path, const std::string& text, bool dryRun);

// How an outcome reads after the file's name: "written", "would be replaced",
// "not replaced: it was not written by kalimber".
std::string OutcomeText(const PutOutcome& outcome);

}  // namespace kalimber::sigmf
