// The metadata of a session, chain by chain: each recording's .sigmf-meta
// worked out, then written, then the chain's collection over their hashes.
#include "cli/sigmf_run.h"

#include <set>
#include <string>
#include <vector>

#include "cli/file_steps.h"
#include "header/print.h"
#include "platform/platform.h"
#include "platform/unicode.h"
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

// What one --sigmf run keeps: its options, its console, its counts, and the
// metadata files it has put, so that no two recordings write one name.
struct SigmfPass {
    const CommandLineOptions& Options;
    Console& Out;
    SigmfTally Tally;
    std::set<std::string> Put;
};

void Refuse(SigmfPass& pass, const std::string& text, const std::string& why) {
    ClearForOutput(pass.Out);
    TellError(pass.Out, text + ": no SigMF file: " + why);
    ++pass.Tally.Refused;
}

// Puts one file; true when it now holds (or in a dry run would hold) text,
// with what others wrote there kept: held is told those bytes.
// Two recordings of one base name (a.wav and a.WAV) would share a
// .sigmf-meta: the second is refused, the first's file stands.
bool Put(SigmfPass& pass, const Beside& file, const std::string& text, std::string* held = nullptr) {
    if (!pass.Put.insert(PathText(file.Path.lexically_normal())).second) {
        ClearForOutput(pass.Out);
        TellError(pass.Out, file.Text + ": not written: another recording of this run has the name " + file.Stem);
        ++pass.Tally.Refused;
        return false;
    }
    const sigmf::PutOutcome outcome = sigmf::PutOwnFile(file.Path, text, pass.Options.DryRun);
    if (held != nullptr) {
        *held = outcome.Text;
    }
    ClearForOutput(pass.Out);
    const std::string line = file.Text + ": " + sigmf::OutcomeText(outcome);
    switch (outcome.Result) {
        case sigmf::PutResult::Foreign:
            TellError(pass.Out, line);
            ++pass.Tally.Refused;
            return false;
        case sigmf::PutResult::Failed:
            TellError(pass.Out, line);
            ++pass.Tally.Failed;
            return false;
        case sigmf::PutResult::Unchanged:
            ++pass.Tally.Unchanged;
            break;
        default:
            ++pass.Tally.Written;
    }
    if (!pass.Options.Quiet) {
        Print("%s\n", EscapeControls(line).c_str());  // a name never forges a line or reaches the terminal
    }
    return true;
}

// A chain's metadata: each file's worked out first (with the collection's
// name where the chain has two or more), then put, then the collection over
// what was put. A file without metadata leaves the chain without a collection.
void DescribeChain(SigmfPass& pass, const Chain& chain) {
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
    // A collection is named only where every file of the chain can hold
    // metadata that names it: each file's place is looked at first.
    bool collection = collected && missing.empty();
    std::string blocked;  // a file whose .sigmf-meta cannot be put
    for (std::size_t i = 0; i < chain.Files.size() && collection; ++i) {
        const sigmf::PutResult look =
            sigmf::PutOwnFile(BesideOf(chain.Files[i], sigmf::MetaExtension).Path, metas[i].Text, true).Result;
        if (look == sigmf::PutResult::Foreign || look == sigmf::PutResult::Failed) {
            collection = false;
            blocked = chain.Files[i].Text;
        }
    }
    std::vector<sigmf::Stream> streams;
    std::vector<std::size_t> put;  // the files put, in case the collection must be taken back out of them
    bool allPut = true;
    for (std::size_t i = 0; i < chain.Files.size() && InterruptSignal() == 0; ++i) {
        const Recording& file = chain.Files[i];
        sigmf::MetaFile& meta = metas[i];
        if (!meta.Why.empty()) {
            Refuse(pass, file.Text, meta.Why);
            continue;
        }
        if (collected && !collection) {
            meta = sigmf::MetaText(file, PathText(file.Path.filename()), "");  // no collection to name
        }
        const Beside beside = BesideOf(file, sigmf::MetaExtension);
        std::string held;
        const bool done = Put(pass, beside, meta.Text, &held);
        allPut = done && allPut;
        if (done) {
            put.push_back(i);
        }
        streams.push_back(sigmf::Stream{beside.Stem, held});
    }
    // A file that could not be put after all (it changed since the look):
    // the others name no collection that is not written.
    if (collection && (!allPut || InterruptSignal() != 0) && !pass.Options.DryRun) {
        for (const std::size_t i : put) {
            const Recording& file = chain.Files[i];
            sigmf::PutOwnFile(BesideOf(file, sigmf::MetaExtension).Path,
                              sigmf::MetaText(file, PathText(file.Path.filename()), "").Text, false);
        }
    }
    if (!collected || InterruptSignal() != 0) {
        return;
    }
    std::string why;
    if (!collection) {
        why = !blocked.empty() ? blocked + " of its chain cannot take its .sigmf-meta"
                               : missing + " of its chain has no SigMF file";
    } else if (!allPut) {
        why = "its chain's .sigmf-meta files are not all in place";
    }
    const std::string text = why.empty() ? sigmf::CollectionText(streams) : "";
    if (why.empty() && text.empty()) {
        why = "no SHA-512 could be taken";
    }
    if (!why.empty()) {
        ClearForOutput(pass.Out);
        TellError(pass.Out, first.Text + ": not written: " + why);
        ++pass.Tally.Refused;
        return;
    }
    Put(pass, first, text);
}

// Every chain of every PATH, then the tally; the exit status.
int RunPass(SigmfPass& pass) {
    FilesInChains seen;
    bool allGood = true;
    Progress progress = StartProgress("reading", CountPaths(pass.Options, pass.Out));
    const TakeFile take{[&](const FoundPath& found) {
        StepProgress(pass.Out, progress, found.Text);
        return LoadRecording(found);
    }, false};
    VisitArguments(pass.Options.Paths, [&](const FoundPath& top, bool folder) {
        ChainSet set;
        if (folder) {
            set = pass.Options.Recursive ? TreeChains(top, seen, take) : FolderChains(top, seen, take);
        } else {
            FileIdentity identity;
            if (top.Error.empty() && IdentifyPath(top.Path, identity) && seen.count(identity) != 0) {
                return true;  // in a chain already
            }
            Recording start = take.Take(top);
            if (!start.Error.empty()) {
                Refuse(pass, start.Text, start.Error);
                return InterruptSignal() == 0;
            }
            set = FileChains(std::move(start), seen, take);
        }
        if (!set.Error.empty()) {
            Refuse(pass, top.Text, set.Error);
        } else if (folder && set.Listed == 0) {
            ClearForOutput(pass.Out);
            SayNoWavFiles(pass.Out, top);
            allGood = false;
        }
        for (const Chain& chain : set.Chains) {
            if (InterruptSignal() != 0) {
                break;
            }
            DescribeChain(pass, chain);
        }
        for (const Recording& stray : set.Strays) {
            Refuse(pass, stray.Text, stray.Error.empty() ? std::string("not a recording that passes the check (") +
                                                               CheckName(stray.Check) + ")"
                                                         : stray.Error);
        }
        return InterruptSignal() == 0;
    });
    HideProgress(pass.Out);
    const SigmfTally& tally = pass.Tally;
    const std::string counts = std::to_string(tally.Written) +
                               (pass.Options.DryRun ? " would be written, " : " written, ") +
                               std::to_string(tally.Unchanged) + " unchanged, " + std::to_string(tally.Refused) +
                               " refused, " + std::to_string(tally.Failed) + " failed";
    if (const int signal = InterruptSignal(); signal != 0) {
        TellLine(pass.Out, counts + ", interrupted");
        return 128 + signal;
    }
    if (!pass.Options.Quiet) {
        TellLine(pass.Out, counts);  // a summary goes where every other mode's goes
    }
    return allGood && tally.Refused == 0 && tally.Failed == 0 ? ExitOk : ExitFailed;
}

}  // namespace

int WriteSigmf(const CommandLineOptions& options, Console& console) {
    console = OpenConsole(options.Quiet);
    CatchInterrupts();  // a file is written whole: the run ends between files
    SigmfPass pass{options, console, {}, {}};
    return RunPass(pass);
}

}  // namespace kalimber
