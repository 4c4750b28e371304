// A new file written in pieces where no one sees it, and named only once it
// is whole and synced: the cut's output. Sources are opened read-only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace kalimber {

// A file in the making. On Linux it has no name at all until it is named
// (O_TMPFILE), so that even a killed run leaves nothing; elsewhere it has a
// hidden temporary name in the same folder, which a killed run on Windows
// loses too (it is deleted when its handle closes).
struct NewFile {
    std::filesystem::path Path;       // the name it gets
    std::filesystem::path Temporary;  // its name meanwhile, or empty while it has none
    std::intptr_t Handle = -1;
    std::int64_t Size = 0;            // its size once named
};

// A file read for its bytes, never written.
struct SourceFile {
    std::intptr_t Handle = -1;
};

// Starts a new file that will be named path, in path's folder.
bool BeginNewFile(const std::filesystem::path& path, NewFile& file, std::string& error);

// Removes what a run killed before it named its file left where the system
// gives no unnamed file: the hidden ".NAME.PID-N.tmp" beside path of a
// process that is gone. Its own and those of runs still going stay. Done by
// BeginNewFile; POSIX only (Windows deletes them as the run ends).
void SweepStaleTemporaries(const std::filesystem::path& path);

// Writes bytes at offset of the new file.
bool WriteNewFile(NewFile& file, std::int64_t offset, const void* bytes, std::size_t length, std::string& error);

// Copies length bytes of the source from sourceOffset to offset of the new
// file, in the system (copy_file_range) where it can; holes of a sparse
// source stay holes.
bool CopyIntoNewFile(NewFile& file, std::int64_t offset, const SourceFile& source, std::int64_t sourceOffset,
                     std::int64_t length, std::string& error);

// Reads bytes back from offset of the new file: all of them, or false.
bool ReadNewFile(NewFile& file, std::int64_t offset, void* bytes, std::size_t length, std::string& error);

// Reads length bytes of the source from offset: all of them, or false.
bool ReadSourceFile(const SourceFile& source, std::int64_t offset, void* bytes, std::size_t length, std::string& error);

// Gives the file its size, syncs it and names it: never over a file that is
// there unless replace, and then in one rename.
bool NameNewFile(NewFile& file, std::int64_t size, bool replace, std::string& error);

// Gives up a file not yet named: nothing of it stays. Safe to call twice.
void DropNewFile(NewFile& file);

// Opens a source read-only, as it was when its blocks were planned: the same
// file (identity, where known), still holding at least bytes. A file renamed
// over it, or one that shrank, is refused with the reason.
// Why a source cannot be read as planned: size -1 for another file, else the
// size it shrank to.
inline std::string SourceChanged(std::int64_t size) {
    return size < 0 ? "it is not the file that was read when the cut was planned (replaced since)"
                    : "it shrank to " + std::to_string(size) + " bytes while the cut was made";
}

bool OpenSourceFile(const std::filesystem::path& path, SourceFile& source, std::string& error,
                    const std::optional<FileIdentity>& identity = std::nullopt, std::int64_t bytes = 0);
void CloseSourceFile(SourceFile& source);

// The bytes that may still be written in the folder; false where the
// system does not tell.
bool FreeBytesIn(const std::filesystem::path& folder, std::int64_t& bytes);

}  // namespace kalimber
