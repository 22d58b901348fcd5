// A request to end the program (SIGTERM) or the end of the session (SIGHUP)
// sent to the process while the window is up: a run ends as Cancel ends it,
// every file it leaves is whole, and the window closes as the user closes it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/run.h"
#include "core/options/option_store.h"
#include "desktop/main_window.h"
#include "desktop/status_viewer.h"
#include "desktop/termination_signals.h"
#include "desktop/widgets/directory_list.h"
#include "desktop_support/no_printers.h"
#include "desktop_support/scripted_prompter.h"
#include "support/fault_platform.h"
#include "support/memory_store.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 3000;

// Messages of distinct subjects, so that each has a file of its own name.
std::string GeneratedMailbox() {
  std::string box;
  for (int i = 0; i < kMessages; ++i) {
    const std::string subject = "Message " + std::to_string(i);
    box += "From ann@example.com Tue Mar  5 10:20:30 1996\r\nFrom: ann@example.com\r\nSubject: " +
           subject + "\r\nDate: Tue, 5 Mar 1996 10:20:30 -0500\r\n\r\n";
    for (int line = 0; line < 20; ++line)
      box += "Line " + std::to_string(line) + " of " + subject + "\r\n";
  }
  return box;
}

// Every file of a folder by name, with its bytes.
std::map<std::string, std::string> FilesIn(const std::string& directory) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(directory))
    files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
  return files;
}

// What closing the window saves with the option "Save Settings on Exit" off
// and no destination chosen.
const std::vector<std::string> kKeysAClosingSaves{"windowgeometry", "statusgeometry", "lastsource",
                                                  "saveonexit"};

class TerminationSignalTest : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    WriteDefaultOptions(store);
    window = std::make_unique<MainWindow>(options, store, prompter, platform, printers);
    QObject::connect(&watcher, &TerminationSignals::received, window.get(),
                     &MainWindow::endBySignal);
    ASSERT_TRUE(watcher.watching());
    window->start();
    store.writes.clear();
  }

  // The signal as another process sends it, once the event loop runs.
  void signalSoon() const {
    const int signal = GetParam();
    QTimer::singleShot(0, [signal] { kill(getpid(), signal); });
  }

  std::vector<std::string> statusLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < window->statusViewer().lineCount(); ++i)
      lines.push_back(window->statusViewer().line(i));
    return lines;
  }

  OptionSet options;
  MemoryStore store;
  ScriptedPrompter prompter;
  FaultPlatform platform;
  NoPrinters printers;
  TerminationSignals watcher;
  std::unique_ptr<MainWindow> window;
};

TEST_P(TerminationSignalTest, WithoutARunTheWindowClosesAndSavesAsAClosingDoes) {
  signalSoon();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
  EXPECT_EQ(store.writtenKeys(), kKeysAClosingSaves);
}

// The program must not wait for an answer no one will give.
TEST_P(TerminationSignalTest, ADialogWaitingForAnAnswerIsDismissedFirst) {
  QDialog dialog(window.get());
  dialog.setModal(true);
  bool stillOpen = false;
  QTimer::singleShot(5000, &dialog, [&] {  // only when the signal did not end it
    stillOpen = true;
    dialog.accept();
  });
  signalSoon();
  EXPECT_EQ(dialog.exec(), QDialog::Rejected);
  EXPECT_FALSE(stillOpen);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }));
  EXPECT_EQ(store.writtenKeys(), kKeysAClosingSaves);
}

TEST_P(TerminationSignalTest, ARunEndsAsCancelEndsItWithWholeFilesThenTheWindowCloses) {
  TempDir source, destination, reference;
  source.write("big.mbx", GeneratedMailbox());
  ASSERT_TRUE(window->findChild<DirectoryList*>("dirSourceDirectory")
                  ->setPath(QString::fromStdString(source.path())));
  ASSERT_TRUE(window->findChild<DirectoryList*>("dirDestinationDirectory")
                  ->setPath(QString::fromStdString(destination.path())));
  QTest::mouseClick(window->findChild<QPushButton*>("cmdSelectAll"), Qt::LeftButton);

  signalSoon();
  window->commands().extract->trigger();

  const std::vector<std::string> lines = statusLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Quit before finishing extraction on ", 0), 0u) << lines.back();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(store.writtenKeys(),
            (std::vector<std::string>{"windowgeometry", "statusgeometry", "lastsource",
                                      "lastdestination", "saveonexit"}));

  // Each file left is the one a whole run writes under that name.
  RunInputs inputs;
  inputs.selectedMailboxes = {"big.mbx"};
  inputs.sourceDirectory = source.path();
  inputs.destinationDirectory = reference.path();
  RecordingObserver observer;
  ASSERT_EQ(RunExtraction(inputs, options, observer, SystemPlatform()), RunResult::Completed);
  const std::map<std::string, std::string> whole = FilesIn(reference.path());
  const std::map<std::string, std::string> left = FilesIn(destination.path());
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kMessages));
  EXPECT_GT(left.size(), 0u);
  EXPECT_LT(left.size(), whole.size());  // the run was cut short
  for (const auto& [name, bytes] : left) {
    const auto found = whole.find(name);
    ASSERT_NE(found, whole.end()) << name;
    EXPECT_EQ(bytes, found->second) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(SIGTERM, SIGHUP),
                         [](const auto& p) { return std::string(sigabbrev_np(p.param)); });

// Once the watcher is gone the signals have their earlier handling again.
TEST(TerminationSignals, EndingTheWatcherGivesTheHandlingBack) {
  struct sigaction before {};
  sigaction(SIGTERM, nullptr, &before);
  {
    TerminationSignals watcher;
    struct sigaction during {};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
}  // namespace parlune::test
