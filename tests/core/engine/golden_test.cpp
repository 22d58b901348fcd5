// Whole runs compared byte for byte with expected output trees.
//
// Each folder under tests/data/golden/ is one case:
//   input/*.mbx          the mailboxes, selected in name order
//   options.txt          KEY=VALUE lines applied to the program defaults (optional)
//   attachments/         when present: attachments are copied, taken from this
//                        folder by name ({ATT} in status lines)
//   expected/status.txt  the status lines; {SRC}, {DEST} and {NOW} stand for the
//                        source directory, the destination directory and the clock
//   expected/files/      every file the destination must hold, and nothing else
//                        ({DEST} in a file stands for the destination directory)
// A new case is new files, not new code. PARLUNE_GOLDEN_UPDATE=1 rewrites the
// expected trees from the current output (review the diff before committing).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "support/run_fixture.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = fs::path(PARLUNE_TEST_DATA_DIR) / "golden";

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  if (!fs::exists(kGoldenDir)) return names;
  for (const auto& entry : fs::directory_iterator(kGoldenDir))
    if (entry.is_directory()) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadWholeFile(entry.path());
  return files;
}

void ApplyOptionsFile(const fs::path& file, OptionSet& options) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    auto eq = line.find('=');
    ASSERT_NE(eq, std::string::npos) << line;
    auto option = OptionByKey(line.substr(0, eq));
    ASSERT_TRUE(option) << line;
    auto value = ConvertStoredValue(*option, line.substr(eq + 1));
    ASSERT_TRUE(value) << line;
    options.set(*option, *value);
  }
}

void Rewrite(const fs::path& expected, const std::string& status,
             const std::map<std::string, std::string>& files) {
  fs::remove_all(expected);
  fs::create_directories(expected / "files");
  std::ofstream(expected / "status.txt", std::ios::binary) << status;
  for (const auto& [name, content] : files) {
    fs::create_directories((expected / "files" / name).parent_path());
    std::ofstream(expected / "files" / name, std::ios::binary) << content;
  }
}

class Golden : public testing::TestWithParam<std::string> {};

TEST_P(Golden, OutputTreeAndStatusLinesMatch) {
  const fs::path dir = kGoldenDir / GetParam();
  RunFixture f;
  std::vector<fs::path> mailboxes;
  for (const auto& entry : fs::directory_iterator(dir / "input")) mailboxes.push_back(entry.path());
  std::sort(mailboxes.begin(), mailboxes.end());
  for (const auto& mailbox : mailboxes)
    f.addMailbox(mailbox.filename(), ReadWholeFile(mailbox.string()));
  if (fs::exists(dir / "options.txt")) ApplyOptionsFile(dir / "options.txt", f.options);
  const std::string attachments = (dir / "attachments").string();
  if (fs::exists(attachments)) {
    f.inputs.copyAttachments = true;
    f.inputs.attachmentDirectory = attachments;
  }
  f.options.set(Option::readonly, "0");  // the temporary tree must stay removable by name

  f.run();

  std::string status;
  for (const auto& line : f.observer.status) status += line + "\n";
  status = Replace(Replace(Replace(status, f.sourceDir, "{SRC}"), f.destDir, "{DEST}"), kFixedNow,
                   "{NOW}");
  status = Replace(status, attachments, "{ATT}");
  auto files = FilesUnder(f.destDir);
  for (auto& [name, content] : files) content = Replace(content, f.destDir, "{DEST}");
  const char* update = std::getenv("PARLUNE_GOLDEN_UPDATE");
  if (update != nullptr && std::string(update) == "1") Rewrite(dir / "expected", status, files);

  EXPECT_EQ(status, ReadWholeFile((dir / "expected" / "status.txt").string()));
  auto expectedFiles = FilesUnder(dir / "expected" / "files");
  std::vector<std::string> names, expectedNames;
  for (const auto& [name, content] : files) names.push_back(name);
  for (const auto& [name, content] : expectedFiles) expectedNames.push_back(name);
  ASSERT_EQ(names, expectedNames);
  for (const auto& [name, content] : expectedFiles) EXPECT_EQ(files[name], content) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(CaseNames()), [](const auto& p) {
  std::string name = p.param;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
});
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
}  // namespace parlune::test
