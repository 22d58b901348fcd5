// The main window around a run, driven as a user drives it: the summary at
// the end of a run with what it made and the options its status lines hint
// at, failure boxes that name the file and the cause, paths typed, browsed
// to and dropped, and the window state kept between starts.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "core/options/option_store.h"
#include "core/platform/platform.h"
#include "desktop/main_window.h"
#include "desktop/run_summary.h"
#include "desktop/status_viewer.h"
#include "desktop/widgets/directory_list.h"
#include "desktop_support/no_printers.h"
#include "desktop_support/scripted_prompter.h"
#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/memory_store.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;

// Every line, including the last, ends with \r\n. An empty entry gives the blank line between
// headers and body.
std::string CrLf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A message under the separator line Thunderbird writes, which the default
// (strict) separator rule does not take.
std::string UnixMessage(const std::string& subject) {
  return CrLf({"From - Sat Jan 03 16:46:09 2004", "From: ann@example.com", "Subject: " + subject,
               "Date: Sat, 3 Jan 2004 16:46:09 +0000", "", "Body of " + subject});
}

// A separator line of the form "From address date", which the default rule accepts.
std::string Message(const std::string& subject) {
  return CrLf({"From ann@example.com Tue Mar  5 10:20:30 1996", "From: ann@example.com",
               "Subject: " + subject, "Date: Tue, 5 Mar 1996 10:20:30 -0500", "",
               "Body of " + subject});
}

// Sorted, so the result does not depend on directory order. The byte order puts "One" before
// "Three" before "Two".
std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RunEndTest : public ::testing::Test {
 protected:
  // Default options are in the store before any window starts.
  void SetUp() override { WriteDefaultOptions(store); }

  // Clearing `writes` after start leaves tests only the writes that later actions cause.
  void startWindow() {
    window = std::make_unique<MainWindow>(options, store, prompter, platform, printers);
    window->start();
    store.writes.clear();
  }

  template <typename T>
  T* child(const char* name) const {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  void showSource(const std::string& path) const {
    ASSERT_TRUE(child<DirectoryList>("dirSourceDirectory")->setPath(QString::fromStdString(path)));
  }
  void showDestination(const std::string& path) const {
    ASSERT_TRUE(
        child<DirectoryList>("dirDestinationDirectory")->setPath(QString::fromStdString(path)));
  }
  void click(const char* buttonName) const {
    QTest::mouseClick(child<QPushButton>(buttonName), Qt::LeftButton);
  }
  // Selects every mailbox, then triggers the Extract action directly.
  void extractAll() const {
    click("cmdSelectAll");
    window->commands().extract->trigger();
  }
  std::vector<std::string> statusLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < window->statusViewer().lineCount(); ++i)
      lines.push_back(window->statusViewer().line(i));
    return lines;
  }
  QString summaryText() const { return child<QLabel>("lblRunSummary")->text(); }
  // isHidden reflects the widget's own shown or hidden state, whatever its ancestors show.
  bool shown(const char* name) const { return !child<QWidget>(name)->isHidden(); }

  // Types into a path field and confirms with Enter.
  void typePath(const char* field, const std::string& path) const {
    // Select-all makes the typed path replace the old text; Return confirms it.
    QLineEdit* edit = child<QLineEdit>(field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(path));
    QTest::keyClick(edit, Qt::Key_Return);
  }

  // Drags local paths onto the window and drops them; true when the drag was taken.
  bool drop(const std::vector<std::string>& paths) const {
    // The mime data outlives both events. The drop is sent only when the drag-enter was accepted,
    // as a real drag would do, and false reports a refusal.
    QMimeData data;
    QList<QUrl> urls;
    for (const std::string& path : paths)
      urls.append(QUrl::fromLocalFile(QString::fromStdString(path)));
    data.setUrls(urls);
    const QPoint centre = window->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &dropped);
    return true;
  }

  // `window` comes last, so it is destroyed before the store, prompter, platform and printers it
  // was given.
  OptionSet options;
  MemoryStore store;
  ScriptedPrompter prompter;
  FaultPlatform platform;
  NoPrinters printers;
  TempDir source;
  TempDir destination;
  std::unique_ptr<MainWindow> window;
};

// ---- The summary ----

// The defaults misread a Thunderbird mailbox; the summary says so, and one
// click gives one file per message in place of what the first run wrote.
TEST_F(RunEndTest, UnixMailboxEndsWithAnOfferToSplitItAndOneClickSplitsIt) {
  // All three messages use the Thunderbird separator, so the default rule sees no message boundary
  // in the mailbox.
  source.write("tb.mbx", UnixMessage("One") + UnixMessage("Two") + UnixMessage("Three"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  extractAll();

  EXPECT_TRUE(shown("fraRunSummary"));
  EXPECT_TRUE(summaryText().contains("tb.mbx")) << summaryText().toStdString();
  EXPECT_TRUE(summaryText().contains("\"Unix mailbox separators\" would split it"));
  ASSERT_TRUE(shown("cmdRunAgain"));
  EXPECT_FALSE(options.isOn(Option::unixSeparators));

  // Run Again turns the option on and runs once more. Afterwards the destination holds just the
  // three per-message files.
  click("cmdRunAgain");

  EXPECT_TRUE(options.isOn(Option::unixSeparators));
  EXPECT_EQ(FilesIn(destination.path()),
            (std::vector<std::string>{"One(ann@example com).txt", "Three(ann@example com).txt",
                                      "Two(ann@example com).txt"}));
  EXPECT_EQ(window->runSummary().tally().messagesWritten, 3);
  EXPECT_FALSE(shown("cmdRunAgain"));  // nothing left to hint at
  EXPECT_TRUE(summaryText().startsWith("3 messages written")) << summaryText().toStdString();
}

TEST_F(RunEndTest, SummaryCountsAndOpensTheFolderAndTheIndexPage) {
  source.write("in.mbx", Message("First") + Message("Second"));
  // The option is set before and after start, so it is on whatever start does with the options.
  options.setOn(Option::indexPages, true);
  startWindow();
  options.setOn(Option::indexPages, true);
  showSource(source.path());
  showDestination(destination.path());
  extractAll();

  EXPECT_EQ(summaryText(), "2 messages written, no warnings, no failures.");
  EXPECT_FALSE(shown("cmdRunAgain"));
  ASSERT_TRUE(shown("cmdOpenIndex"));
  click("cmdOpenFolder");
  click("cmdOpenIndex");
  // Opens are recorded in click order: the folder, then that mailbox's index page.
  EXPECT_EQ(prompter.opened,
            (std::vector<QString>{QString::fromStdString(destination.path()),
                                  QString::fromStdString(destination.file("in.mbx.index.htm"))}));
}

TEST_F(RunEndTest, WithoutAnIndexPageThereIsNothingToOpenButTheFolder) {
  source.write("in.mbx", Message("First"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  // The summary frame stays hidden until a run ends.
  EXPECT_FALSE(shown("fraRunSummary"));  // before any run
  extractAll();
  EXPECT_TRUE(shown("cmdOpenFolder"));
  EXPECT_FALSE(shown("cmdOpenIndex"));
}

// A refused run (no destination) leaves no summary behind.
TEST_F(RunEndTest, RefusedRunShowsNoSummary) {
  source.write("in.mbx", Message("First"));
  startWindow();
  showSource(source.path());
  extractAll();
  EXPECT_FALSE(shown("fraRunSummary"));
}

// An empty `option` means the line must not count as a hint. The mailbox name may contain spaces.
struct HintLineCase {
  const char* name;
  std::string line;
  std::optional<Option> option;
  QString mailbox;
};

class HintLine : public ::testing::TestWithParam<HintLineCase> {};

TEST_P(HintLine, IsRecognisedByItsWords) {
  const HintLineCase& c = GetParam();
  const std::optional<RunHint> hint = HintOf(c.line);
  ASSERT_EQ(hint.has_value(), c.option.has_value());
  if (!hint) return;
  EXPECT_EQ(hint->option, *c.option);
  EXPECT_EQ(hint->mailbox, c.mailbox);
}

// A doubled space before the count is still taken. A summary line is not a hint, and neither is
// hint wording quoted inside another message.
INSTANTIATE_TEST_SUITE_P(
    Lines, HintLine,
    ::testing::Values(
        HintLineCase{"UnixSeparators",
                     "Mailbox tb.mbx has 54 Unix separator lines but 0 separator lines: the option "
                     "\"Unix mailbox separators\" may split it as intended.",
                     Option::unixSeparators, "tb.mbx"},
        HintLineCase{"Mime",
                     "Mailbox my mail.mbx has 7 MIME messages: the option \"Decode MIME\" may "
                     "decode their text, names and attachments.",
                     Option::decodeMime, "my mail.mbx"},
        HintLineCase{"CountInASignColumn",
                     "Mailbox a.mbx has  7 MIME messages: the option \"Decode MIME\" may decode "
                     "their text, names and attachments.",
                     Option::decodeMime, "a.mbx"},
        HintLineCase{"SummaryLineIsNoHint", " 4 messages extracted from tb.mbx at 2026-01-02",
                     std::nullopt, ""},
        HintLineCase{"QuotedHintIsNoHint",
                     "File '/x/Mailbox tb.mbx has 54 Unix separator lines but 0 separator lines: "
                     "the option \"Unix mailbox separators\" may split it as intended.' already "
                     "exists, creating a unique name ...",
                     std::nullopt, ""}),
    test::CaseName<HintLineCase>);

TEST(RunTally, CountsDecodedPartsAndTheirFailuresAsWarnings) {
  RunTally tally;
  // The saved parts add up to 3 + 2 = 5, and the failed counts to 1 warning. The hint line goes to
  // `hints`, not to the warnings.
  tally.countStatusLine(" 3 message parts saved for a.mbx ( 1 failed)");
  tally.countStatusLine(" 2 message parts saved for b.mbx ( 0 failed)");
  tally.countStatusLine(
      "Mailbox a.mbx has 3 MIME messages: the option \"Decode MIME\" may decode "
      "their text, names and attachments.");
  tally.messagesWritten = 1;
  EXPECT_EQ(tally.partsSaved, 5);
  EXPECT_EQ(tally.warnings, 1);
  ASSERT_EQ(tally.hints.size(), 1u);
  // The counts are singular for one ("1 message", "1 warning"). Each hint adds a line naming its
  // mailbox and its option.
  EXPECT_EQ(SummaryText(tally),
            "1 message written, 5 parts saved, 1 warning, no failures.\n"
            "a.mbx holds MIME mail that was written undecoded: \"Decode MIME\" would decode it.");
}

// ---- Failures named ----

// A mailbox that went away after it was chosen: the box and the status list
// name it and the cause, and the run does not close as if it had finished.
TEST_F(RunEndTest, UnreadableMailboxIsNamedWithItsCause) {
  source.write("a.mbx", Message("First"));
  source.write("b.mbx", Message("Second"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  click("cmdSelectAll");
  // The file is removed after it was chosen, so the run meets a mailbox that is gone.
  fs::remove(source.file("a.mbx"));
  window->commands().extract->trigger();

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text,
            QString::fromStdString(" 76: Error reading mailbox file.\r\n\r\n'" +
                                   source.file("a.mbx") + "': No such file or directory"));
  const std::vector<std::string> lines = statusLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Could not read '" + source.file("a.mbx") + "': No such file or directory"),
            lines.end());
  ASSERT_FALSE(lines.empty());
  // rfind with position 0 tests whether the line starts with the prefix.
  EXPECT_EQ(lines.back().rfind("Extraction ended early after a failure on ", 0), 0u)
      << lines.back();
  EXPECT_EQ(window->runSummary().tally().failures, 1);
  EXPECT_TRUE(summaryText().contains("1 failure")) << summaryText().toStdString();
}

TEST_F(RunEndTest, WriteFailureNamesTheFileAndTheCause) {
  source.write("in.mbx", Message("First"));
  platform.failOn(FaultPlatform::Op::Write, ENOSPC, 1, -1);
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  // The scripted Cancel answers the first question box the run shows.
  prompter.answers = {MessageAnswer::Cancel};
  extractAll();

  ASSERT_FALSE(prompter.boxes.empty());
  const QString box = prompter.boxes[0].text;
  // The box starts with the error code and its wording and ends with the quoted path and the
  // system's text for ENOSPC.
  EXPECT_TRUE(box.startsWith(" 61: Error writing file(s) to their destination."))
      << box.toStdString();
  EXPECT_TRUE(box.endsWith(QString::fromStdString(
      "'" + destination.file("First(ann@example com).txt") + "': No space left on device")))
      << box.toStdString();
  const std::vector<std::string> lines = statusLines();
  EXPECT_EQ(lines.back().rfind("Extraction ended early after a failure on ", 0), 0u)
      << lines.back();
}

// Cancel is no failure: the engine's own closing line says the run was quit.
TEST_F(RunEndTest, FinishedRunClosesWithTheEnginesLine) {
  source.write("in.mbx", Message("First"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  extractAll();
  // A run that ends normally closes with a line starting "Finished Extraction"; no "ended early"
  // line appears.
  EXPECT_EQ(statusLines().back().rfind("Finished Extraction, processed 1 mailbox(es) on ", 0), 0u);
}

// ---- Paths typed, browsed to and dropped ----

TEST_F(RunEndTest, TypedPathsChooseSourceAndDestination) {
  source.write("in.mbx", Message("First"));
  startWindow();
  typePath("txtSourceDirectory", source.path());
  typePath("txtDestinationDirectory", destination.path());
  EXPECT_EQ(child<DirectoryList>("dirSourceDirectory")->path().toStdString(), source.path());
  EXPECT_EQ(child<DirectoryList>("dirDestinationDirectory")->path().toStdString(),
            destination.path());
  // A valid typed path raises no box. The extract that follows writes into the typed destination.
  EXPECT_TRUE(prompter.boxes.empty());
  extractAll();
  EXPECT_EQ(FilesIn(destination.path()), std::vector<std::string>{"First(ann@example com).txt"});
}

TEST_F(RunEndTest, TypedFolderThatIsNotThereIsRefusedWithItsCause) {
  startWindow();
  const QString before = child<DirectoryList>("dirDestinationDirectory")->path();
  typePath("txtDestinationDirectory", destination.file("missing"));
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text,
            QString::fromStdString("Cannot open the folder '" + destination.file("missing") +
                                   "': No such file or directory."));
  // The refused path leaves the directory list where it was.
  EXPECT_EQ(child<DirectoryList>("dirDestinationDirectory")->path(), before);
  // The typed text stays for the user to correct.
  EXPECT_EQ(child<QLineEdit>("txtDestinationDirectory")->text().toStdString(),
            destination.file("missing"));
}

TEST_F(RunEndTest, BrowseChoosesTheDestination) {
  startWindow();
  // The scripted folder answers the browse dialog. Both the list and the text field take it.
  prompter.folders = {QString::fromStdString(destination.path())};
  click("cmdBrowseDestination");
  EXPECT_EQ(child<DirectoryList>("dirDestinationDirectory")->path().toStdString(),
            destination.path());
  EXPECT_EQ(child<QLineEdit>("txtDestinationDirectory")->text().toStdString(), destination.path());
}

TEST_F(RunEndTest, DroppedFolderBecomesTheSource) {
  source.write("in.mbx", Message("First"));
  startWindow();
  ASSERT_TRUE(drop({source.path()}));
  EXPECT_EQ(child<DirectoryList>("dirSourceDirectory")->path().toStdString(), source.path());
  EXPECT_EQ(child<QLineEdit>("txtSourceDirectory")->text().toStdString(), source.path());
}

TEST_F(RunEndTest, DroppedFilesSelectTheirMailboxes) {
  source.write("a.mbx", Message("First"));
  source.write("b.mbx", Message("Second"));
  source.write("c.mbx", Message("Third"));
  source.write("notes.txt", "not mail");
  startWindow();
  // The drop order is c, a, notes, yet the selection follows the listing. Only files matching
  // *.mbx are taken, and the rest are named in one box.
  ASSERT_TRUE(drop({source.file("c.mbx"), source.file("a.mbx"), source.file("notes.txt")}));
  EXPECT_EQ(window->selectedMailboxes(), (QStringList{"a.mbx", "c.mbx"}));
  // Only the first 20 characters are compared: the label's text continues after them.
  EXPECT_EQ(child<QLabel>("lblNumberSelected")->text().left(20), "2 mailboxes selected");
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, "Not selected:\r\nnotes.txt (not a mailbox, *.mbx)");
}

TEST_F(RunEndTest, DropsOfWebAddressesAreRefused) {
  startWindow();
  QMimeData data;
  data.setUrls({QUrl("https://example.com/a.mbx")});
  // A web address is not a local file, so the drag-enter is refused and no drop is sent.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

// ---- The window and its state ----

TEST_F(RunEndTest, WindowsCanBeResizedAndTheListsTakeTheRoom) {
  startWindow();
  // A minimum width below the maximum shows the window can be resized.
  EXPECT_LT(window->minimumSize().width(), window->maximumSize().width());
  EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
  auto* mailboxes = child<QListView>("filSourceFile");
  const int before = mailboxes->height();
  window->resize(window->width() + 200, window->height() + 300);
  // Events are processed so the layout applies the new size before the list height is read.
  QApplication::processEvents();
  EXPECT_GT(mailboxes->height(), before);
  StatusViewer& viewer = window->statusViewer();
  EXPECT_LT(viewer.minimumSize().height(), viewer.maximumSize().height());
}

TEST_F(RunEndTest, SizeAndFoldersAreKeptWithoutSavingTheOptions) {
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  window->resize(900, 700);
  // Saving options on exit is off, so the size and folders must be kept apart from the options.
  ASSERT_FALSE(window->commands().saveOnExit->isChecked());
  ASSERT_TRUE(window->close());
  window.reset();

  // A fresh OptionSet rules out the old instance carrying the state. startWindow clears only the
  // record of store writes, not the store's contents, so the restored size and folders must come
  // from the store.
  options = OptionSet();
  startWindow();
  EXPECT_EQ(window->size(), QSize(900, 700));
  EXPECT_EQ(child<DirectoryList>("dirSourceDirectory")->path().toStdString(), source.path());
  EXPECT_EQ(child<DirectoryList>("dirDestinationDirectory")->path().toStdString(),
            destination.path());
  EXPECT_EQ(child<QLineEdit>("txtDestinationDirectory")->text().toStdString(), destination.path());
}

}  // namespace
}  // namespace parlune::test
