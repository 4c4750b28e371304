// A small file put in place whole or not at all, and the SHA-512 of a text:
// what the metadata written beside a recording needs of the system.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kalimber {

// Puts bytes into the file at path, whole or not at all: they are written
// under a temporary name in the same folder, synced, and renamed into place,
// so a reader sees the old file or the new one, never a part. With replace
// false, a file that is there (or appears meanwhile) is left alone and the
// result is false with errno EEXIST. False on any failure, with errno set;
// no temporary file is left behind.
bool PutWholeFile(const std::filesystem::path& path, std::string_view bytes, bool replace);

// Reads a whole regular file of at most limit bytes, without waiting on a
// FIFO or a device. False with error set ("not a regular file", "larger
// than ...", or the system's reason); errno ENOENT where nothing is there.
bool ReadSmallFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes, std::string& error);

// Bytes as lower-case hexadecimal, two digits each.
std::string LowerHex(const std::uint8_t* bytes, std::size_t length);

// The SHA-512 of bytes, from the system's cryptographic library (nettle on
// POSIX systems, CNG on Windows), in lower-case hexadecimal.
std::string Sha512Hex(std::string_view bytes);

}  // namespace kalimber
