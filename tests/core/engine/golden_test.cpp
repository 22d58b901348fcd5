// Whole runs compared byte for byte with expected output trees: each folder
// under tests/data/golden/ is one case, in the format that
// tests/support/case_runner.h describes. A new case is new files, not new code.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/case_names.h"
#include "support/case_runner.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using ::parlune::test::PrintTo;

class Golden : public testing::TestWithParam<CaseFolder> {};

TEST_P(Golden, OutputTreeAndStatusLinesMatch) {
  CaseRun run;
  RunCase(GetParam(), run);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Golden,
    testing::ValuesIn(CaseFoldersIn(std::filesystem::path(PARLUNE_TEST_DATA_DIR) / "golden")),
    CaseTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

// ---------------------------------------------------------------- sources

// The cases whose mailboxes a script made hold in sources/ what the script
// knows independently of the program: saved-NN.bin, the bytes of each part to
// be saved, and text-NN.txt, decoded texts that must stand in a message file.
// The expected files were recorded from a run; checking them against the
// sources keeps a case recorded from a faulty run from passing.
std::vector<CaseFolder> CasesWithSources() {
  std::vector<CaseFolder> cases = CaseFoldersIn(fs::path(PARLUNE_TEST_DATA_DIR) / "golden");
  std::erase_if(cases, [](const CaseFolder& c) { return !fs::is_directory(c.dir / "sources"); });
  return cases;
}

// The files of a folder whose names begin with `prefix`, by name.
std::map<std::string, std::string> FilesStartingWith(const fs::path& dir,
                                                     const std::string& prefix) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().starts_with(prefix))
      files[entry.path().filename()] = ReadWholeFile(entry.path());
  return files;
}

class GoldenSources : public testing::TestWithParam<CaseFolder> {};

// Message files stand at the top of the destination; every saved part goes
// into a folder below it.
TEST_P(GoldenSources, SavedPartsAreTheSourceBytesAndDecodedTextsAreThere) {
  const fs::path expected = GetParam().dir / "expected";
  std::vector<std::string> messageFiles, savedParts;
  for (const auto& entry : fs::recursive_directory_iterator(expected)) {
    if (!entry.is_regular_file()) continue;
    std::string content = ReadWholeFile(entry.path());
    if (entry.path().parent_path() == expected) {
      std::erase(content, '\r');  // texts are compared by their lines
      messageFiles.push_back(content);
    } else {
      savedParts.push_back(content);
    }
  }
  const auto parts = FilesStartingWith(GetParam().dir / "sources", "saved-");
  const auto texts = FilesStartingWith(GetParam().dir / "sources", "text-");
  ASSERT_FALSE(parts.empty() && texts.empty()) << "sources/ holds nothing to check";

  std::vector<std::string> sourceParts;
  for (const auto& [name, bytes] : parts) sourceParts.push_back(bytes);
  std::sort(sourceParts.begin(), sourceParts.end());
  std::sort(savedParts.begin(), savedParts.end());
  EXPECT_EQ(savedParts, sourceParts) << "saved parts differ from the source parts";

  for (const auto& [name, text] : texts) {
    const bool found =
        std::any_of(messageFiles.begin(), messageFiles.end(),
                    [&](const std::string& file) { return file.find(text) != std::string::npos; });
    EXPECT_TRUE(found) << name << " is in no message file: " << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenSources, testing::ValuesIn(CasesWithSources()), CaseTestName);

}  // namespace
}  // namespace parlune::test
