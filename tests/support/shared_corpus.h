// The shared corpus of real mailboxes (../shared/corpus beside the source
// tree). It is not part of the repository: tests that read it skip, naming
// the missing file, where it is absent, in every suite alike.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace parlune::test {

inline std::filesystem::path SharedCorpusFile(const std::string& name) {
  return std::filesystem::path(PARLUNE_CORPUS_DIR) / name;
}

}  // namespace parlune::test

// Skips the running test when the shared corpus lacks `path`.
#define PARLUNE_SKIP_WITHOUT_CORPUS_FILE(path)                                                \
  if (!std::filesystem::exists(path))                                                         \
  GTEST_SKIP() << "shared corpus file " << (path) << " is absent (the corpus is kept beside " \
               << "the source tree in ../shared/corpus)"
