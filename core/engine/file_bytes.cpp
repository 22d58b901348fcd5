// Writing a message file whose body is partly in a scratch file.
#include "core/engine/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "core/engine/message_record.h"  // kSpillChunk

namespace parlune {
namespace {

// Hands the scratch file's stretch to `take` in pieces; 0 or errno.
int ReadScratch(const FileBytes& bytes, const std::function<int(std::string_view)>& take) {
  // The buffer is at most kSpillChunk and never larger than the stretch; an empty stretch gets no
  // buffer and the loop never runs.
  std::vector<char> chunk(
      static_cast<std::size_t>(std::min<std::uint64_t>(kSpillChunk, bytes.scratchSize)));
  for (std::uint64_t done = 0; done < bytes.scratchSize;) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), bytes.scratchSize - done));
    int error = 0;
    const std::ptrdiff_t got =
        bytes.scratch->readAt(bytes.scratchOffset + done, chunk.data(), want, error);
    // A failed read that sets no errno still fails, reported as EIO.
    if (got < 0) return error != 0 ? error : EIO;
    if (got == 0) return EIO;  // shorter than what was written to it
    // A nonzero result from `take` stops the reading and is returned unchanged.
    if (int failed = take(std::string_view(chunk.data(), static_cast<std::size_t>(got))))
      return failed;
    done += static_cast<std::uint64_t>(got);
  }
  return 0;
}

}  // namespace

int WriteFileBytes(OutputFile& file, const FileBytes& bytes) {
  if (!bytes.scratch) {
    // Without a scratch file, an empty tail spares a second write.
    if (bytes.tail.empty()) return file.write(bytes.head);
    if (int error = file.write(bytes.head)) return error;
    return file.write(bytes.tail);
  }
  if (int error = file.write(bytes.head)) return error;
  if (int error = ReadScratch(bytes, [&](std::string_view piece) { return file.write(piece); }))
    return error;
  return bytes.tail.empty() ? 0 : file.write(bytes.tail);
}

// On a read failure the partly gathered text is dropped; without a scratch file `error` is never
// written, so the caller must set it first.
std::string WholeText(const FileBytes& bytes, int& error) {
  std::string text = bytes.head;
  if (bytes.scratch) {
    error = ReadScratch(bytes, [&](std::string_view piece) {
      text += piece;
      return 0;
    });
    if (error != 0) return {};
  }
  text += bytes.tail;
  return text;
}

}  // namespace parlune
