// The same run whichever shell drives it: a golden case run from the main
// window (offscreen, as a user starts it) and through parlune-extract gives
// the same output tree (names, bytes and modes) and the same status lines,
// the clock and the destination's path masked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QPushButton>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <sstream>

#include "cli/cli.h"
#include "core/options/option_store.h"
#include "core/platform/platform.h"
#include "desktop/main_window.h"
#include "desktop/status_printing.h"
#include "desktop/status_viewer.h"
#include "desktop/widgets/directory_list.h"
#include "desktop_support/no_printers.h"
#include "desktop_support/scripted_prompter.h"
#include "support/case_names.h"
#include "support/case_runner.h"
#include "support/memory_store.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using ::parlune::test::PrintTo;
using Lines = std::vector<std::string>;

// The golden cases that options alone set up (no attachments, nothing planted).
std::vector<CaseFolder> OptionOnlyCases() {
  std::vector<CaseFolder> cases;
  for (const CaseFolder& c : CaseFoldersIn(fs::path(PARLUNE_TEST_DATA_DIR) / "golden")) {
    bool optionsOnly = true;
    for (const auto& [directive, argument] : c.directives)
      optionsOnly = optionsOnly && directive == "option";
    if (optionsOnly) cases.push_back(c);
  }
  return cases;
}

std::string Masked(std::string text, const std::string& dest) {
  for (std::size_t at = text.find(dest); at != std::string::npos; at = text.find(dest, at))
    text.replace(at, dest.size(), "{DEST}");
  static const std::regex kClock(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  return std::regex_replace(text, kClock, "{NOW}");
}

// Every file of the destination: its mode, then its bytes.
std::map<std::string, std::string> Tree(const std::string& dest) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(dest)) {
    struct stat st {};
    EXPECT_EQ(lstat(entry.path().c_str(), &st), 0);
    std::ostringstream mode;
    mode << std::oct << st.st_mode << "\n";
    tree[fs::relative(entry.path(), dest).string()] =
        mode.str() + (entry.is_regular_file() ? Masked(ReadWholeFile(entry.path()), dest) : "");
  }
  return tree;
}

class SameRun : public testing::TestWithParam<CaseFolder> {};

TEST_P(SameRun, WindowAndBatchFrontEndGiveTheSameOutput) {
  const CaseFolder& c = GetParam();
  TempDir source, windowDest, batchDest;
  for (const auto& entry : fs::directory_iterator(c.dir / "input")) {
    WriteWholeFile(source.file(entry.path().filename()), ReadWholeFile(entry.path()));
  }

  // The window, started on the default options, then the case's.
  OptionSet options;
  MemoryStore store;
  WriteDefaultOptions(store);
  ScriptedPrompter prompter;
  NoPrinters printers;
  MainWindow window(options, store, prompter, SystemPlatform(), printers);
  window.start();
  std::vector<std::string> cliArgs = {"--dest", batchDest.path()};
  for (const auto& [directive, argument] : c.directives) {
    const auto eq = argument.find('=');
    const auto option = OptionByKey(argument.substr(0, eq));
    ASSERT_TRUE(option) << argument;
    const auto value = ConvertStoredValue(*option, argument.substr(eq + 1));
    ASSERT_TRUE(value) << argument;
    options.set(*option, *value);
    cliArgs.insert(cliArgs.end(), {"-o", argument});
  }
  ASSERT_TRUE(window.findChild<DirectoryList*>("dirSourceDirectory")
                  ->setPath(QString::fromStdString(source.path())));
  ASSERT_TRUE(window.findChild<DirectoryList*>("dirDestinationDirectory")
                  ->setPath(QString::fromStdString(windowDest.path())));
  window.findChild<QPushButton*>("cmdSelectAll")->click();
  ASSERT_FALSE(window.selectedMailboxes().isEmpty());
  for (const QString& name : window.selectedMailboxes())
    cliArgs.push_back(source.file(name.toStdString()));
  window.commands().extract->trigger();
  Lines windowLines;
  for (int i = 0; i < window.statusViewer().lineCount(); ++i)
    windowLines.push_back(Masked(window.statusViewer().line(i), windowDest.path()));

  // parlune-extract over the same mailboxes, in the same order.
  std::ostringstream out, err;
  EXPECT_EQ(cli::RunCli(cliArgs, out, err, {}), 0) << err.str();
  Lines batchLines;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);)
    batchLines.push_back(Masked(line, batchDest.path()));

  ASSERT_GT(windowLines.size(), 2u);
  EXPECT_EQ(windowLines, batchLines);
  EXPECT_EQ(Tree(windowDest.path()), Tree(batchDest.path()));
  EXPECT_FALSE(Tree(windowDest.path()).empty());
  EXPECT_TRUE(prompter.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Golden, SameRun, testing::ValuesIn(OptionOnlyCases()), CaseTestName);

}  // namespace
}  // namespace parlune::test
