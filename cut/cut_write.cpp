// A cut's parts written: the recordings' blocks copied into files no one sees
// yet, then the files named last first. The band's writing is cut_band_write.cpp.
#include "cut/cut_write.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/platform.h"
#include "platform/write_guard.h"

namespace kalimber::cut {
namespace {

// Each CopyIntoNewFile call moves at most 64 MiB, so the interrupt check and the progress redraw
// happen between calls.
constexpr std::int64_t CopyStep = 64LL << 20;  // between two looks at Ctrl-C and the progress line

}  // namespace

std::vector<std::filesystem::path> PathsOf(const std::vector<std::string>& names) {
    std::vector<std::filesystem::path> paths;
    for (const std::string& name : names) {
        paths.push_back(PathFromText(name));
    }
    return paths;
}

void CloseBefore(std::vector<SourceFile>& sources, std::size_t source) {
    // Pieces visit sources in chain order, so any source below the current index is done with;
    // closing it keeps open handles limited to the current source and the ones after it.
    for (std::size_t i = 0; i < source; ++i) {
        CloseSourceFile(sources[i]);
    }
}

SourceFile* OpenPiece(std::vector<SourceFile>& sources, const CutInput& chosen, const Piece& piece, std::string& why) {
    CloseBefore(sources, piece.Source);
    SourceFile& source = sources[piece.Source];
    const Recording& file = *chosen.Files[piece.Source];
    std::string error;
    // A Handle of -1 marks a source not yet opened. The Identity and Size recorded for the file
    // are passed for OpenSourceFile to check, and a failure is reported under the file's shown
    // name.
    if (source.Handle == -1 && !OpenSourceFile(file.Path, source, error, file.Identity, file.Size)) {
        why = file.Text + ": " + error;
        return nullptr;
    }
    return &source;
}

std::string WriteTimeCut(const WriteChoices& choices, Console& console, const CutInput& chosen,
                         const CutPlan& plan, const std::vector<RecordingHeader>& headers,
                         const std::vector<std::string>& names) {
    const std::vector<std::filesystem::path> paths = PathsOf(names);
    std::vector<NewFile> files(plan.Parts.size());
    // There is one SourceFile per chain source, indexed by Piece::Source, and each opens lazily in
    // OpenPiece.
    std::vector<SourceFile> sources(chosen.Sources.size());
    // The sum of every piece's length is the denominator of the progress line.
    std::int64_t total = 0;
    for (const Part& part : plan.Parts) {
        for (const Piece& piece : part.Pieces) {
            total += piece.Length;
        }
    }
    Progress progress = StartProgress("cutting", static_cast<std::uint64_t>(total));
    std::int64_t done = 0;
    std::string why;
    for (std::size_t p = 0; p < plan.Parts.size() && why.empty(); ++p) {
        std::string error;
        if (!BeginNewFile(paths[p], files[p], error) ||
            !WriteNewFile(files[p], 0, HeaderBytes(headers[p]), HeaderSize, error)) {
            why = names[p] + ": " + error;
            break;
        }
        std::int64_t at = CutHeaderBytes;
        for (const Piece& piece : plan.Parts[p].Pieces) {
            SourceFile* const opened = OpenPiece(sources, chosen, piece, why);
            if (opened == nullptr) {
                break;
            }
            SourceFile& source = *opened;
            // Each piece is copied in steps of at most CopyStep. The outer loops stop as soon as
            // why is set.
            for (std::int64_t moved = 0; moved < piece.Length && why.empty();) {
                if (InterruptSignal() != 0) {
                    why = "interrupted";
                    break;
                }
                const std::int64_t step = std::min(CopyStep, piece.Length - moved);
                if (!CopyIntoNewFile(files[p], at, source, piece.Offset + moved, step, error)) {
                    why = names[p] + ": " + error;
                    break;
                }
                at += step;
                moved += step;
                done += step;
                const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.Start).count();
                DrawProgressLine(console, progress, BytesProgressLine("cutting", static_cast<std::uint64_t>(done), static_cast<std::uint64_t>(total), seconds));
            }
            if (!why.empty()) {
                break;
            }
        }
        // This catches a Ctrl-C that arrives after a part's last step, so the next part is not
        // begun.
        if (why.empty() && InterruptSignal() != 0) {
            why = "interrupted";
        }
    }
    HideProgress(console);
    // FinishParts runs on failure too, so the new files are dropped and the sources closed either
    // way. Only an empty why lets naming happen.
    return FinishParts(files, sources, plan.Parts, chosen.Form.UnitBytes, names, choices.Force, why);
}

std::string FinishParts(std::vector<NewFile>& files, std::vector<SourceFile>& sources, const std::vector<Part>& parts,
                        std::int64_t unitBytes, const std::vector<std::string>& names, bool replace, std::string why) {
    if (why.empty()) {
        std::vector<std::int64_t> sizes;
        for (const Part& part : parts) {
            // Each part's expected size is the header plus its whole units, which is handed to
            // NameNewFile.
            sizes.push_back(CutHeaderBytes + part.Units * unitBytes);
        }
        why = NameParts(files, sizes, names, replace);
    }
    // Every NewFile goes to DropNewFile after naming, whether naming ran or not.
    for (NewFile& file : files) {
        DropNewFile(file);
    }
    for (SourceFile& source : sources) {
        CloseSourceFile(source);
    }
    return why;
}

std::string NameParts(std::vector<NewFile>& files, const std::vector<std::int64_t>& sizes,
                      const std::vector<std::string>& names, bool replace) {
    // Before the loop, named counts the parts not yet named, and parts go from the last down to
    // index 0. With 3 parts where index 1 fails, named stays 2, and only index 2 was named.
    std::size_t named = files.size();
    std::string why;
    while (named > 0) {
        std::string error;
        const std::size_t p = named - 1;
        if (!NameNewFile(files[p], sizes[p], replace, error)) {
            why = names[p] + ": " + error;
            break;
        }
        --named;
    }
    if (!why.empty()) {
        // The files from index named onward already carry their final names, so they are removed
        // by name. Removal errors are ignored.
        for (std::size_t p = named; p < files.size(); ++p) {
            std::error_code ignored;
            std::filesystem::remove(PathFromText(names[p]), ignored);  // named before an earlier part failed
        }
    }
    return why;
}

}  // namespace kalimber::cut
