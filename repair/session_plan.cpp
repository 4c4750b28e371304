// Reads a session before its writes: the files of the walk, or the chains,
// taken in read-only, then the relinks, the chains' moves and the tally.
#include "repair/session_plan.h"

#include <set>

#include "session/chain.h"
#include "session/path_walk.h"
#include "console/progress.h"
#include "session/recording.h"
#include "platform/write_guard.h"

namespace kalimber {

// The pass runs unless -q, but --relink and --start need it even under -q, for the plans it makes.
bool NeedsSessionPlan(const PatchRequest& request, const Console& console) {
    return !console.Quiet || request.Edits.Relink || request.Edits.Start;
}

SessionPlan PlanSession(const PatchRequest& request, const std::vector<std::string>& paths, bool recursive,
                        Console& console) {
    SessionPlan session;
    // No total: the walk is not counted twice.
    Progress progress = StartProgress("reading", 0);
    std::vector<Recording> files;
    // A file reached by two names is kept once; a file with no identity is never matched this way.
    std::set<FileIdentity> known;  // each file once, however it is named
    auto keep = [&](Recording file) {
        StepProgress(console, progress, file.Text);
        // Files that could not be read, and repeats, are dropped here, so Files counts neither.
        if (!file.Error.empty() || (file.Identity && !known.insert(*file.Identity).second)) {
            return;
        }
        files.push_back(std::move(file));
    };
    if (!request.Chain) {
        WalkPaths(paths, recursive, [&](const FoundPath& found) {
            session.Paths += !found.NoWavFiles;
            if (found.Error.empty()) {
                keep(LoadRecording(found));
            }
            // Returning false on an interrupt stops the walk early; the plan then covers only the
            // files read so far.
            return InterruptSignal() == 0;
        });
        // The links are planned only after the walk, since a file's next one is known only from
        // the whole set.
        if (request.Edits.Relink) {
            session.Plans = RelinkPlans(files, request.MaxGapMs, session.Unlinkable);
        }
    } else {
        FilesInChains inChains;
        const TakeFile take{[](const FoundPath& found) { return LoadRecording(found); }, false};
        VisitArguments(paths, [&](const FoundPath& top, bool folder) {
            ChainSet set;
            if (folder) {
                set = FolderChains(top, inChains, take);
            } else {
                FileIdentity identity;
                // A file already taken into a chain found earlier is passed over, so its chain is
                // neither read nor planned twice.
                if (!top.Error.empty() || (IdentifyPath(top.Path, identity) && inChains.count(identity) != 0)) {
                    return true;
                }
                Recording start = take.Take(top);
                if (!start.Error.empty()) {
                    return true;
                }
                set = FileChains(std::move(start), inChains, take);
            }
            for (Chain& chain : set.Chains) {
                // Each file of the chain gets the same plan, holding either the chain's one move
                // or why it is refused.
                if (request.Edits.Start) {
                    PlanChainStart(chain, *request.Edits.Start, session.Plans);
                }
                for (Recording& file : chain.Files) {
                    keep(std::move(file));
                }
            }
            for (Recording& stray : set.Strays) {
                keep(std::move(stray));
            }
            return InterruptSignal() == 0;
        });
    }
    HideProgress(console);
    session.Files = files.size();
    // Each file is planned just as the write will plan it, with its own entry from Plans, so the
    // tally matches what is written.
    if (!console.Quiet) {
        ChangeTally tally;
        for (const Recording& file : files) {
            const auto plan = session.Plans.find(file.Text);
            CountChanges(tally, file, PlanEdit(file, request, plan == session.Plans.end() ? nullptr : &plan->second));
        }
        session.Changes = ChangeLines(tally);
    }
    return session;
}

}  // namespace kalimber
