// The metadata files' one write: looked at first, then put whole through a
// temporary name, with a file that another program wrote never replaced.
#include "sigmf/put_files.h"

#include <cerrno>
#include <cstring>

#include "platform/whole_file.h"
#include "sigmf/meta_text.h"

namespace kalimber::sigmf {
namespace {

// Far more than any metadata of this tool; a larger file is not ours.
constexpr std::size_t kLargestOwnFile = 1 << 20;

PutOutcome Failure(PutResult result, std::string why) {
    return PutOutcome{result, std::move(why), ""};
}

}  // namespace

PutOutcome PutOwnFile(const std::filesystem::path& path, const std::string& text, bool dryRun) {
    // Twice at most: a file that appears as this one is written (another run
    // of this tool on the same session) is looked at as one that was there.
    for (int look = 0; look < 2; ++look) {
        std::string there;
        std::string error;
        if (!ReadSmallFile(path, kLargestOwnFile, there, error)) {
            if (errno != ENOENT) {
                return Failure(PutResult::Foreign, error);
            }
            if (dryRun) {
                return PutOutcome{PutResult::WouldWrite, "", text};
            }
            if (PutWholeFile(path, text, false)) {
                return PutOutcome{PutResult::Written, "", text};
            }
            if (errno == EEXIST) {
                continue;
            }
            return Failure(PutResult::Failed, std::strerror(errno));
        }
        if (!WrittenByUs(there)) {
            return Failure(PutResult::Foreign, "it was not written by kalimber");
        }
        const std::string kept = KeepTheirs(text, there);
        if (there == kept) {
            return PutOutcome{PutResult::Unchanged, "", kept};
        }
        if (dryRun) {
            return PutOutcome{PutResult::WouldReplace, "", kept};
        }
        if (PutWholeFile(path, kept, true)) {
            return PutOutcome{PutResult::Replaced, "", kept};
        }
        return Failure(PutResult::Failed, std::strerror(errno));
    }
    return Failure(PutResult::Foreign, "a file appeared there as it was written");
}

std::string OutcomeText(const PutOutcome& outcome) {
    switch (outcome.Result) {
        case PutResult::Written: return "written";
        case PutResult::Replaced: return "replaced";
        case PutResult::Unchanged: return "unchanged";
        case PutResult::WouldWrite: return "would be written";
        case PutResult::WouldReplace: return "would be replaced";
        case PutResult::Foreign: return "not replaced: " + outcome.Error;
        case PutResult::Failed: return "not written: " + outcome.Error;
    }
    return "";
}

}  // namespace kalimber::sigmf
