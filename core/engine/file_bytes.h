// The bytes of a message file as they are written: one text for most
// messages; for a message whose text went to a scratch file, the text before
// it, that stretch of the scratch file, and the text after it. Written in
// that order, and again from the start when a write is retried.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/platform/platform.h"

namespace parlune {

struct FileBytes {
  std::string head;
  std::shared_ptr<ScratchFile> scratch;  // null: the file is head and tail alone
  std::uint64_t scratchOffset = 0;
  std::uint64_t scratchSize = 0;
  std::string tail;

  std::uint64_t size() const { return head.size() + scratchSize + tail.size(); }
  // Forgets the content; the head keeps its buffer.
  void clear() {
    head.clear();
    scratch.reset();
    scratchOffset = scratchSize = 0;
    tail.clear();
  }
};

// Writes all of `bytes` to `file`, the scratch file's stretch read back in
// pieces of kSpillChunk; 0 or the errno of the write (or read) that failed.
int WriteFileBytes(OutputFile& file, const FileBytes& bytes);

// The whole content as one text; empty with `error` set when reading the
// scratch file failed.
std::string WholeText(const FileBytes& bytes, int& error);

}  // namespace parlune
