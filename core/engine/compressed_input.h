// Mailbox files kept compressed (gzip, xz, zstd), read as they would be
// uncompressed. The kind is told by the file's first bytes, not by its name,
// and the bytes are decompressed as they are read, a block at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/platform/platform.h"

namespace parlune {

enum class Compression { None, Gzip, Xz, Zstd };

// The compression whose magic bytes begin `head` (None for any other start).
Compression CompressionOf(std::string_view head);

// How much of a file's start `OpenMailboxInput` gives as its head.
inline constexpr std::size_t kHeadBytes = 4096;

// Opens `path` through the platform; a compressed file reads as its
// decompressed bytes. With `head`, its first bytes (up to kHeadBytes,
// decompressed) are put there as well; the file still reads from its start.
// Null with `error` set when it cannot be opened or its start read. A read
// of damaged or cut-off compressed data fails with EIO.
std::unique_ptr<InputFile> OpenMailboxInput(Platform& platform, const std::string& path, int& error,
                                            std::string* head = nullptr);

// Reads the first `count` bytes of `file` (fewer when it is shorter) into
// `head` and returns a file that reads from its start again. Null with
// `error` set when the read fails.
std::unique_ptr<InputFile> ReadAhead(std::unique_ptr<InputFile> file, std::size_t count,
                                     std::string& head, int& error);

}  // namespace parlune
