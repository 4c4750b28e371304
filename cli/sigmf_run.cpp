// The metadata of a session, chain by chain: each recording's .sigmf-meta
// worked out, then written, then the chain's collection over their hashes.
#include "cli/sigmf_run.h"

#include <string>
#include <vector>

#include "cli/file_steps.h"
#include "header/print.h"
#include "platform/platform.h"
#include "platform/write_guard.h"
#include "session/chain.h"
#include "session/path_walk.h"
#include "sigmf/collection_text.h"
#include "sigmf/meta_text.h"
#include "sigmf/put_files.h"

namespace kalimber {
namespace {

struct SigmfTally {
    int Written = 0;    // or would be, in a dry run
    int Unchanged = 0;
    int Refused = 0;    // no type, no recording, or a file of another program in the way
    int Failed = 0;
};

// A metadata file of a recording: where it goes, and how the output names it.
struct Beside {
    std::filesystem::path Path;
    std::string Text;
    std::string Stem;  // the recording's base name, which a collection lists
};

Beside BesideOf(const Recording& file, const char* extension) {
    const std::filesystem::path name = file.Path.filename();
    const std::string ending = PathText(name.extension());
    const std::string stem = PathText(name.stem());
    const std::string shown = file.Text.substr(0, file.Text.size() - std::min(ending.size(), file.Text.size()));
    return Beside{file.Path.parent_path() / PathFromText(stem + extension), shown + extension, stem};
}

class SigmfRun {
public:
    SigmfRun(const CommandLineOptions& options, Console& console) : options_(options), console_(console) {}

    void Refuse(const std::string& text, const std::string& why) {
        ClearForOutput(console_);
        TellError(console_, text + ": no SigMF file: " + why);
        ++tally_.Refused;
    }

    // Puts one file; true when it now holds (or in a dry run would hold) text.
    bool Put(const Beside& file, const std::string& text) {
        const sigmf::PutOutcome outcome = sigmf::PutOwnFile(file.Path, text, options_.DryRun);
        ClearForOutput(console_);
        const std::string line = file.Text + ": " + sigmf::OutcomeText(outcome);
        switch (outcome.Result) {
            case sigmf::PutResult::Foreign:
                TellError(console_, line);
                ++tally_.Refused;
                return false;
            case sigmf::PutResult::Failed:
                TellError(console_, line);
                ++tally_.Failed;
                return false;
            case sigmf::PutResult::Unchanged:
                ++tally_.Unchanged;
                break;
            default:
                ++tally_.Written;
        }
        if (!options_.Quiet) {
            Print("%s\n", line.c_str());
        }
        return true;
    }

    void DescribeChain(const Chain& chain) {
        const bool collected = chain.Files.size() >= 2;
        const Beside first = BesideOf(chain.Files.front(), sigmf::CollectionExtension);
        std::vector<sigmf::MetaFile> metas;
        std::string missing;  // a file of the chain that gets no metadata
        for (const Recording& file : chain.Files) {
            metas.push_back(sigmf::MetaText(file, PathText(file.Path.filename()), collected ? first.Stem : ""));
            if (!metas.back().Why.empty() && missing.empty()) {
                missing = file.Text;
            }
        }
        const bool collection = collected && missing.empty();
        std::vector<sigmf::Stream> streams;
        bool allPut = true;
        for (std::size_t i = 0; i < chain.Files.size() && InterruptSignal() == 0; ++i) {
            const Recording& file = chain.Files[i];
            sigmf::MetaFile& meta = metas[i];
            if (!meta.Why.empty()) {
                Refuse(file.Text, meta.Why);
                continue;
            }
            if (collected && !collection) {
                meta = sigmf::MetaText(file, PathText(file.Path.filename()), "");  // no collection to name
            }
            const Beside beside = BesideOf(file, sigmf::MetaExtension);
            allPut = Put(beside, meta.Text) && allPut;
            streams.push_back(sigmf::Stream{beside.Stem, meta.Text});
        }
        if (!collected || InterruptSignal() != 0) {
            return;
        }
        if (!collection) {
            ClearForOutput(console_);
            TellError(console_, first.Text + ": not written: " + missing + " of its chain has no SigMF file");
            ++tally_.Refused;
            return;
        }
        if (!allPut) {
            ClearForOutput(console_);
            TellError(console_, first.Text + ": not written: its chain's .sigmf-meta files are not all in place");
            ++tally_.Refused;
            return;
        }
        const std::string text = sigmf::CollectionText(streams);
        if (text.empty()) {
            TellError(console_, first.Text + ": not written: no SHA-512 could be taken");
            ++tally_.Failed;
            return;
        }
        Put(first, text);
    }

    int Run() {
        FilesInChains seen;
        bool allGood = true;
        Progress progress = StartProgress("reading", CountPaths(options_, console_));
        const TakeFile take{[&](const FoundPath& found) {
            StepProgress(console_, progress, found.Text);
            return LoadRecording(found);
        }, false};
        VisitArguments(options_.Paths, [&](const FoundPath& top, bool folder) {
            ChainSet set;
            if (folder) {
                set = options_.Recursive ? TreeChains(top, seen, take) : FolderChains(top, seen, take);
            } else {
                FileIdentity identity;
                if (top.Error.empty() && IdentifyPath(top.Path, identity) && seen.count(identity) != 0) {
                    return true;  // in a chain already
                }
                Recording start = take.Take(top);
                if (!start.Error.empty()) {
                    Refuse(start.Text, start.Error);
                    return InterruptSignal() == 0;
                }
                set = FileChains(std::move(start), seen, take);
            }
            if (!set.Error.empty()) {
                Refuse(top.Text, set.Error);
            } else if (folder && set.Listed == 0) {
                ClearForOutput(console_);
                SayNoWavFiles(console_, top);
                allGood = false;
            }
            for (const Chain& chain : set.Chains) {
                if (InterruptSignal() != 0) {
                    break;
                }
                DescribeChain(chain);
            }
            for (const Recording& stray : set.Strays) {
                Refuse(stray.Text, stray.Error.empty() ? std::string("not a recording that passes the check (") +
                                                             CheckName(stray.Check) + ")"
                                                       : stray.Error);
            }
            return InterruptSignal() == 0;
        });
        HideProgress(console_);
        const std::string counts = std::to_string(tally_.Written) + (options_.DryRun ? " would be written, " : " written, ") +
                                   std::to_string(tally_.Unchanged) + " unchanged, " + std::to_string(tally_.Refused) +
                                   " refused, " + std::to_string(tally_.Failed) + " failed";
        if (const int signal = InterruptSignal(); signal != 0) {
            TellLine(console_, counts + ", interrupted");
            return 128 + signal;
        }
        if (!options_.Quiet) {
            Print("%s\n", counts.c_str());
        }
        return allGood && tally_.Refused == 0 && tally_.Failed == 0 ? ExitOk : ExitFailed;
    }

private:
    const CommandLineOptions& options_;
    Console& console_;
    SigmfTally tally_;
};

}  // namespace

int WriteSigmf(const CommandLineOptions& options, Console& console) {
    console = OpenConsole(options.Quiet);
    CatchInterrupts();  // a file is written whole: the run ends between files
    return SigmfRun(options, console).Run();
}

}  // namespace kalimber
