// In-memory files for reader tests: a fixed content served in chunks of a
// chosen size, optionally failing with an errno after a number of bytes.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/platform/line_reader.h"
#include "core/platform/platform.h"

namespace parlune::test {

class MemoryInputFile : public InputFile {
 public:
  explicit MemoryInputFile(std::string content, std::size_t chunk = 1 << 20,
                           std::size_t failAfter = std::string::npos, int failErrno = 0)
      : content_(std::move(content)), chunk_(chunk), failAfter_(failAfter), failErrno_(failErrno) {}

  std::ptrdiff_t read(char* buffer, std::size_t size, int& error) override {
    if (pos_ >= failAfter_) {
      error = failErrno_;
      return -1;
    }
    std::size_t n = std::min({size, chunk_, content_.size() - pos_, failAfter_ - pos_});
    std::memcpy(buffer, content_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::ptrdiff_t>(n);
  }

 private:
  std::string content_;
  std::size_t chunk_;
  std::size_t failAfter_;
  int failErrno_;
  std::size_t pos_ = 0;
};

inline std::unique_ptr<LineReader> ReaderOver(std::string content, std::size_t chunk = 1 << 20,
                                              std::size_t blockSize = 1 << 20) {
  return std::make_unique<LineReader>(std::make_unique<MemoryInputFile>(std::move(content), chunk),
                                      blockSize);
}

}  // namespace parlune::test
