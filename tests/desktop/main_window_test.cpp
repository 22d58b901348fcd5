// The main window driven as a user drives it: start-up and exit against an
// in-memory settings store, the mailbox selection and its summary, whole runs
// with Cancel and the commands locked, "&Make New Directory" and the
// "Copy Attachments" toggle; the toolbar's buttons running the same commands
// and following the window's state.
#include "desktop/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

#include "core/platform/platform.h"
#include "core/options/option_store.h"
#include "support/memory_store.h"
#include "support/temp_dir.h"
#include "desktop/dialogs/attachment_directory_dialog.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/progress_dialog.h"
#include "desktop/status_printing.h"
#include "desktop/status_viewer.h"
#include "desktop/widgets/tool_picture.h"
#include "desktop/toolbar.h"
#include "desktop_support/no_printers.h"
#include "desktop_support/scripted_prompter.h"

namespace parlune::test {
namespace {

using test::MemoryStore;

namespace fs = std::filesystem;

// The exact text of the box the first start shows. The "\r\n" breaks are part of the expected
// string because the test compares the whole text, line breaks included.
const QString kOptionsReset = QStringLiteral(
    "Option settings have been set to pre-programmed defaults.\r\n\r\n"
    "This situation occurs only on initial execution or when running\r\n"
    "the utility after upgrading to a newer version.");
// The summary text whenever no mailbox is chosen. Tests pair it with the blink timer running and
// the label in red.
const QString kPleaseSelect = QStringLiteral("Please select mailbox(es)");
// What the attachment display shows while copying is on and no attachment directory has been
// chosen. Cancelling the dialog or turning copying off and on again brings it back.
const QString kMessagesDirectory = QStringLiteral("(use directory specified in messages)");

// Joins the lines, each ended by "\r\n", the last one included. For example {"a", "b"} gives
// "a\r\nb\r\n", and an empty list gives an empty string.
std::string CrLf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// One mailbox message: a "From " separator line, the headers, a blank line and a body naming the
// subject. Concatenating several calls gives a mailbox with that many messages, and the run tests
// expect one output file for each.
std::string Message(const std::string& subject) {
  return CrLf({"From ann@example.com Tue Mar  5 10:20:30 1996", "From: ann@example.com",
               "Subject: " + subject, "Date: Tue, 5 Mar 1996 10:20:30 -0500", "",
               "Body of " + subject});
}

// Lists only the names directly inside the directory, with no recursion. Sorting makes comparisons
// independent of the order the disk returns them in. std::filesystem::directory_iterator throws if
// the directory is missing.
std::vector<std::string> FilesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets a fresh option set, a store seeded with defaults, a scripted prompter, no
// printers and two temporary directories. The window is built only in startWindow, so a test can
// change the store before the window reads it.
class MainWindowTest : public ::testing::Test {
 protected:
  // With the defaults already stored, a start is not a first start and shows no box. Tests that
  // need the first-start path clear store.values themselves.
  void SetUp() override { WriteDefaultOptions(store); }

  // A window on `store`, started; the store's writes so far are forgotten.
  void startWindow() {
    // The window is built on the fixture's own members. Tests then read `options`, `store` and
    // `prompter` to see what it did, for example the option text after a menu toggle.
    window = std::make_unique<MainWindow>(options, store, prompter, SystemPlatform(), printers);
    window->start();
    // Later checks on `writes` and writtenKeys then count only what happened after start. For
    // example, the exit test can expect exactly kOptionCount + 3 writes.
    store.writes.clear();
  }

  // Finds a named object anywhere below the window. It uses EXPECT rather than ASSERT because
  // gtest's fatal assertions work only in functions returning void. A missing name is reported by
  // name and the helper returns null.
  template <typename T>
  T* child(const char* name) const {
    T* found = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QListView* mailboxList() const { return child<QListView>("filSourceFile"); }
  QLabel* summary() const { return child<QLabel>("lblNumberSelected"); }
  QTimer* blinkTimer() const { return child<QTimer>("Timer1"); }
  // Looks the progress dialog up by type, not by name, and takes the first one found below the
  // window.
  ProgressDialog* progress() const { return window->findChild<ProgressDialog*>(); }

  // ASSERT_TRUE inside a helper only returns from the helper. The calling test goes on after a
  // failed setPath, with the failure recorded.
  void showSource(const std::string& path) const {
    ASSERT_TRUE(child<DirectoryList>("dirSourceDirectory")->setPath(QString::fromStdString(path)));
  }
  void showDestination(const std::string& path) const {
    ASSERT_TRUE(
        child<DirectoryList>("dirDestinationDirectory")->setPath(QString::fromStdString(path)));
  }
  // Reads column 0 of each row, in row order, so tests compare both what is listed and the order
  // the list shows.
  QStringList listedMailboxes() const {
    QStringList names;
    auto* model = mailboxList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      names.append(model->index(row, 0).data().toString());
    }
    return names;
  }
  // Clicks the middle of the row's rectangle on the viewport, so the click goes through the list's
  // real mouse handling. In MultiSelection mode each click toggles that row.
  void clickMailbox(int row) const {
    QListView* list = mailboxList();
    const QRect place = list->visualRect(list->model()->index(row, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
  }
  void click(const char* buttonName) const {
    QTest::mouseClick(child<QPushButton>(buttonName), Qt::LeftButton);
  }
  // Copies every status viewer line, in order, for comparisons against the messages a run or a
  // command writes.
  std::vector<std::string> statusLines() const {
    std::vector<std::string> lines;
    for (int i = 0; i < window->statusViewer().lineCount(); ++i) {
      lines.push_back(window->statusViewer().line(i));
    }
    return lines;
  }
  // Runs `check` at the run's first chance to handle input, then extracts.
  void extractWhile(const std::function<void()>& check) const {
    // The zero-delay timer can fire only while events are handled. trigger() does not return until
    // the run ends, so `check` runs inside the run. Tests set a flag in `check`, such as
    // seen.checked, to prove it ran at all.
    QTimer::singleShot(0, window.get(), check);
    window->commands().extract->trigger();
  }

  ToolPicture* toolButton(const char* name) const { return child<ToolPicture>(name); }
  void clickTool(const char* name) const { QTest::mouseClick(toolButton(name), Qt::LeftButton); }
  // The picture number the toolbar reports for the named button. Tests compare it with fixed pairs
  // that change with the window's state.
  int pictureOf(const char* name) const { return window->toolBarStrip()->pictureOf(name); }
  QDialog* optionsDialog() const { return child<QDialog>("frmOptions"); }
  // Searches only inside the options dialog, which exists from start whether it is shown or not.
  template <typename T>
  T* optionsControl(const char* name) const {
    T* found = optionsDialog()->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  // The window writes into this set. Tests reset it to OptionSet() before a second start so the
  // values come from the store again.
  OptionSet options;
  MemoryStore store;
  ScriptedPrompter prompter;
  NoPrinters printers;
  TempDir source;
  TempDir destination;
  // A unique_ptr lets a test destroy the window and build a new one on the same store to act out a
  // second start. As the last member it is destroyed first, before the members it was built on.
  std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, FirstStartWritesDefaultsAndSaysSoOnce) {
  // An empty store is what makes this start a first start.
  store.values.clear();
  startWindow();

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Options");
  EXPECT_EQ(prompter.boxes[0].text, kOptionsReset);
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Information);
  EXPECT_EQ(prompter.boxes[0].buttons, MessageButtons::Ok);
  // Writes the defaults into a second store so the whole contents can be compared key by key with
  // what the start wrote.
  MemoryStore defaults;
  WriteDefaultOptions(defaults);
  EXPECT_EQ(store.values, defaults.values);
  EXPECT_EQ(options, OptionSet());

  // The second start finds the store the first one left.
  window.reset();
  // Without this reset the second window would start from the first one's loaded set instead of
  // from the store.
  options = OptionSet();
  prompter.boxes.clear();
  startWindow();
  // The second start finds values in the store, so no reset box appears.
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(MainWindowTest, StartShowsNoDestinationAndBlinksTheSummary) {
  startWindow();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->objectName(), "frmParlune");
  EXPECT_EQ(window->windowTitle(), "Parlune/HTML Conversion Utility");
  EXPECT_EQ(child<QLineEdit>("txtDestinationDirectory")->text(), "(none selected)");
  EXPECT_EQ(summary()->text(), kPleaseSelect);
  EXPECT_TRUE(summary()->font().bold());
  EXPECT_EQ(summary()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(blinkTimer()->isActive());
  EXPECT_EQ(blinkTimer()->interval(), 1000);
  EXPECT_FALSE(window->commands().attachmentDirectory->isEnabled());
  EXPECT_FALSE(child<QLineEdit>("txtShowAttachmentDirectory")->isVisible());
  EXPECT_FALSE(child<QLabel>("lblAttachmentDirectory")->isVisible());
  EXPECT_FALSE(progress()->isVisible());
  QWidget* strip = child<QWidget>("picToolBar");
  // The strip is 630 twips tall, at 1440 twips per inch, converted at the logical DPI. At 96 DPI
  // that is 630 * 96 / 1440 = 42 pixels.
  EXPECT_EQ(strip->height(), std::lround(630.0 * strip->logicalDpiY() / 1440.0));
  EXPECT_EQ(strip->width(), window->centralWidget()->width());
  EXPECT_EQ(strip->y(), 0);

  // The label goes and comes back once a second.
  EXPECT_TRUE(QTest::qWaitFor([&] { return summary()->isHidden(); }, 3000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !summary()->isHidden(); }, 3000));
}

TEST_F(MainWindowTest, ControlsCarryTheirCaptions) {
  startWindow();
  EXPECT_EQ(child<QGroupBox>("fraSource")->title(), "Source");
  EXPECT_EQ(child<QGroupBox>("fraDestination")->title(), "Destination");
  const std::vector<std::pair<const char*, QString>> labels = {
      {"lblAttachmentDirectory", "Attachment Directory:"},
      {"lblDestination", "Directory to place extracted messages:"}};
  // Streaming the name into each expectation tells which label failed.
  for (const auto& [name, text] : labels) EXPECT_EQ(child<QLabel>(name)->text(), text) << name;
  auto* pattern = child<QComboBox>("cboMailboxPattern");
  // The combo's index is what gets stored under "mailboxpattern", so these three entries, in this
  // order, are what 0, 1 and 2 mean.
  ASSERT_EQ(pattern->count(), 3);
  EXPECT_EQ(pattern->itemText(0), "Mailboxes (*.mbx)");
  EXPECT_EQ(pattern->itemText(1), "Unix mailboxes (*.mbox, no extension)");
  EXPECT_EQ(pattern->itemText(2), "All files (*)");
  EXPECT_EQ(pattern->currentIndex(), 0);
  EXPECT_EQ(child<QCheckBox>("chkIncludeSubfolders")->text(), "Include s&ubfolders");
  EXPECT_FALSE(child<QCheckBox>("chkIncludeSubfolders")->isChecked());
  const std::vector<std::pair<const char*, QString>> buttons = {
      {"cmdSelectAll", "&Select All"},
      {"cmdDeselectAll", "&Deselect All"},
      {"cmdCreateDirectory", "&Make New Directory"}};
  for (const auto& [name, text] : buttons) {
    EXPECT_EQ(child<QPushButton>(name)->text(), text) << name;
  }
  // Paths can be typed and pasted.
  EXPECT_FALSE(child<QLineEdit>("txtDestinationDirectory")->isReadOnly());
  EXPECT_FALSE(child<QLineEdit>("txtSourceDirectory")->isReadOnly());
  EXPECT_TRUE(child<QLineEdit>("txtShowAttachmentDirectory")->isReadOnly());
  // MultiSelection is why a second click on a row deselects it in the summary test.
  EXPECT_EQ(mailboxList()->selectionMode(), QAbstractItemView::MultiSelection);
  // The theme's own window colour, not a fixed grey.
  EXPECT_EQ(window->palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Window));
}

TEST_F(MainWindowTest, MenusHoldTheirEntriesInOrder) {
  startWindow();
  std::vector<QString> entries;
  // Each menu bar action is expected to carry a menu. The flattened list marks separators "-" and
  // indents entries with their shortcuts, so order, text and keys are checked in one comparison.
  for (QAction* menu : window->menuBar()->actions()) {
    entries.push_back(menu->text());
    for (QAction* entry : menu->menu()->actions()) {
      entries.push_back(entry->isSeparator()
                            ? QString("-")
                            : "  " + entry->text() + " = " + entry->shortcut().toString());
    }
  }
  const std::vector<QString> expected = {
      "&File",
      "  Extract Messages = Ctrl+X",
      "  Examine Status... = Ctrl+S",
      "-",
      "  Copy Attachments = Ctrl+T",
      "  Attachment Directory... = Ctrl+O",
      "-",
      "  Change File times... = Ctrl+C",
      "-",
      "  Exit = Ctrl+E",
      "&Options",
      "  Options... = Ctrl+P",
      "-",
      "  Save Settings on Exit = Ctrl+V",
      "  Show Tool Tips = Ctrl+L",
      "&Help",
      "  Help... = F1",
      "-",
      "  About... = Ctrl+A",
  };
  // Ctrl+C, Ctrl+X, Ctrl+V and Ctrl+A are also the line edits' own keys. MenuShortcutTest checks
  // that these menu entries still win in the destination box.
  EXPECT_EQ(entries, expected);
}

TEST_F(MainWindowTest, CheckMarksFollowTheStoredOptions) {
  store.values["saveonexit"] = "True";
  store.values["tooltips"] = "False";
  startWindow();
  EXPECT_TRUE(window->commands().saveOnExit->isChecked());
  EXPECT_FALSE(window->commands().showToolTips->isChecked());

  // The store says "False", so the trigger checks the entry. The option text changes at once, not
  // only at exit.
  window->commands().showToolTips->trigger();
  EXPECT_EQ(options.text(Option::showToolTips), "True");
}

// "Options..." and "Change File times..." show their long-lived dialogs, and
// the options dialog shows the values the start-up loaded.
TEST_F(MainWindowTest, OptionsAndFileTimeCommandsShowTheirDialogs) {
  // A stored "0" that differs from the default proves that the dialog shows the loaded values and
  // not its own.
  store.values["inclsend"] = "0";
  startWindow();
  auto* optionsDialog = window->findChild<QDialog*>("frmOptions");
  auto* fileTimeDialog = window->findChild<QDialog*>("frmChangeTime");
  ASSERT_NE(optionsDialog, nullptr);
  ASSERT_NE(fileTimeDialog, nullptr);
  EXPECT_FALSE(optionsDialog->isVisible());
  window->commands().options->trigger();
  EXPECT_TRUE(optionsDialog->isVisible());
  auto* includeSender = optionsDialog->findChild<QCheckBox*>("chkIncludeSender");
  ASSERT_NE(includeSender, nullptr);
  EXPECT_FALSE(includeSender->isChecked());
  EXPECT_FALSE(fileTimeDialog->isVisible());
  window->commands().changeFileTimes->trigger();
  EXPECT_TRUE(fileTimeDialog->isVisible());
}

TEST_F(MainWindowTest, OptionAlertsAreErrorBoxesWithABeep) {
  // A stored 300 is out of range for "trun", which holds Option::subjectLength. The start reports
  // it with an error box and a beep, and keeps 50, the value the exit test finds stored by
  // default.
  store.values["trun"] = "300";
  startWindow();
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].text, "Value must be a number between 1 and 255");
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.beeps, 1);
  EXPECT_EQ(options.text(Option::subjectLength), "50");
}

// The parameter says whether "Save Settings on Exit" is turned on before exiting.
class ExitTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ExitTest, ExitSavesAsSaveSettingsOnExitSays) {
  const bool saveAll = GetParam();
  startWindow();
  // The option is changed after start, so only the save-everything path can write "60" to the
  // store.
  options.set(Option::subjectLength, "60");
  // The entry starts unchecked, as the unchecked case's stored "False" shows, so one trigger
  // checks it.
  if (saveAll) window->commands().saveOnExit->trigger();

  window->commands().exit->trigger();

  EXPECT_FALSE(window->isVisible());
  // The window's own state is kept either way: it is not an option.
  for (const char* key : {"windowgeometry", "statusgeometry", "lastsource"})
    EXPECT_FALSE(store.values[key].empty()) << key;
  if (saveAll) {
    // Every option is written once, "saveonexit" among them, plus the three window-state keys.
    // "statline" is written too, although nothing changed it.
    EXPECT_EQ(store.writes.size(), kOptionCount + 3);
    EXPECT_EQ(store.values["saveonexit"], "True");
    EXPECT_EQ(store.values["trun"], "60");
    EXPECT_EQ(store.values["statline"], "True");
  } else {
    // Unchecked, only the window's state and "saveonexit" itself are written, in this order. The
    // changed subject length stays unsaved at the default "50".
    EXPECT_EQ(store.writtenKeys(), (std::vector<std::string>{"windowgeometry", "statusgeometry",
                                                             "lastsource", "saveonexit"}));
    EXPECT_EQ(store.values["saveonexit"], "False");
    EXPECT_EQ(store.values["trun"], "50");
  }
}

INSTANTIATE_TEST_SUITE_P(SaveSettingsOnExit, ExitTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Checked" : "Unchecked"; });

// With no run going, close() is accepted and writes the same four keys as an exit with saving off.
TEST_F(MainWindowTest, ClosingTheWindowSavesToo) {
  startWindow();
  EXPECT_TRUE(window->close());
  EXPECT_EQ(store.writtenKeys(), (std::vector<std::string>{"windowgeometry", "statusgeometry",
                                                           "lastsource", "saveonexit"}));
}

TEST_F(MainWindowTest, SummaryCountsTheChosenMailboxesAndTheirSize) {
  // With the sizes 1000, 1536 and 2560 bytes, choosing a and b gives 2536 bytes, which shows as "2
  // K". c alone is 2560 bytes, 2.5 K, and also shows as "2 K", so the value is not rounded up.
  source.write("a.mbx", std::string(1000, 'x'));
  source.write("b.mbx", std::string(1536, 'x'));
  source.write("c.mbx", std::string(2560, 'x'));
  startWindow();
  showSource(source.path());

  clickMailbox(1);
  clickMailbox(0);
  // b is clicked before a, yet the list is in the list's order, not the click order.
  EXPECT_EQ(window->selectedMailboxes(), (QStringList{"a.mbx", "b.mbx"}));  // list order
  EXPECT_EQ(summary()->text(), "2 mailboxes selected,  2 K bytes");
  // While anything is chosen the blink stops, the label stays shown and takes the window's normal
  // text colour instead of red, and it keeps its bold font.
  EXPECT_FALSE(blinkTimer()->isActive());
  EXPECT_TRUE(summary()->isVisible());
  EXPECT_EQ(summary()->palette().color(QPalette::WindowText),
            window->palette().color(QPalette::WindowText));
  EXPECT_TRUE(summary()->font().bold());

  clickMailbox(0);  // a second click deselects
  clickMailbox(1);
  clickMailbox(2);
  EXPECT_EQ(window->selectedMailboxes(), QStringList{"c.mbx"});
  EXPECT_EQ(summary()->text(), "1 mailbox selected,  2 K bytes");

  clickMailbox(2);
  EXPECT_EQ(summary()->text(), kPleaseSelect);
  EXPECT_TRUE(blinkTimer()->isActive());
}

TEST_F(MainWindowTest, SelectAllAndDeselectAllNeedEntries) {
  source.write("one.mbx", "x");
  // "TWO.Mbx" is listed, so the extension match ignores case. It also comes after "one.mbx", which
  // byte order would reverse, so the list is sorted without regard to case.
  source.write("TWO.Mbx", "y");
  source.write("notes.txt", "z");
  TempDir empty;
  startWindow();
  showSource(source.path());
  EXPECT_EQ(listedMailboxes(), (QStringList{"one.mbx", "TWO.Mbx"}));

  click("cmdSelectAll");
  EXPECT_EQ(window->selectedMailboxes(), (QStringList{"one.mbx", "TWO.Mbx"}));
  EXPECT_EQ(mailboxList()->selectionModel()->selectedRows().size(), 2);
  // Two one-byte mailboxes make 2 bytes, which shows as "0 K".
  EXPECT_EQ(summary()->text(), "2 mailboxes selected,  0 K bytes");

  click("cmdDeselectAll");
  EXPECT_TRUE(window->selectedMailboxes().isEmpty());
  EXPECT_TRUE(mailboxList()->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(summary()->text(), kPleaseSelect);

  click("cmdSelectAll");
  // A new directory clears the choice made by Select All. With an empty directory both buttons are
  // disabled, and they come back when entries are listed again.
  showSource(empty.path());  // a new directory empties the choice
  EXPECT_TRUE(window->selectedMailboxes().isEmpty());
  EXPECT_EQ(summary()->text(), kPleaseSelect);
  EXPECT_TRUE(blinkTimer()->isActive());
  EXPECT_FALSE(child<QPushButton>("cmdSelectAll")->isEnabled());
  EXPECT_FALSE(child<QPushButton>("cmdDeselectAll")->isEnabled());

  showSource(source.path());
  EXPECT_TRUE(child<QPushButton>("cmdSelectAll")->isEnabled());
  EXPECT_TRUE(child<QPushButton>("cmdDeselectAll")->isEnabled());
}

// Which entries each choice lists: files by name, Maildir folders always,
// every folder with subfolders included.
TEST_F(MainWindowTest, MailboxChoiceDecidesWhatIsListed) {
  // ".lock" is never listed, even with "All files". "Inbox.msf" is listed only with "All files",
  // and a folder holding "cur" counts as a mailbox under every choice.
  for (const char* name : {"a.mbx", "B.MBX", "c.mbox", "Inbox", "Inbox.msf", "notes.txt", ".lock"})
    source.write(name, "x");
  fs::create_directories(source.path() + "/Maildir/cur");
  fs::create_directories(source.path() + "/Profile/Work.sbd");
  struct Case {
    int pattern;
    bool subfolders;
    QStringList listed;
  };
  // Each case changes at least one control from the one before, so each change clears the
  // selection. {0, false} is the start state, so it comes last, after {0, true}, where the
  // checkbox really changes.
  const Case cases[] = {
      {1, false, {"c.mbox", "Inbox", "Maildir"}},
      {2, false, {"a.mbx", "B.MBX", "c.mbox", "Inbox", "Inbox.msf", "Maildir", "notes.txt"}},
      {0, true, {"a.mbx", "B.MBX", "Maildir", "Profile"}},
      {0, false, {"a.mbx", "B.MBX", "Maildir"}},
  };
  startWindow();
  showSource(source.path());
  for (const Case& c : cases) {
    // Selecting everything first means the empty selection afterwards proves that the change
    // cleared it.
    click("cmdSelectAll");
    child<QComboBox>("cboMailboxPattern")->setCurrentIndex(c.pattern);
    child<QCheckBox>("chkIncludeSubfolders")->setChecked(c.subfolders);
    EXPECT_EQ(listedMailboxes(), c.listed) << c.pattern << c.subfolders;
    // A new choice empties the selection, as a new folder does.
    EXPECT_TRUE(window->selectedMailboxes().isEmpty()) << c.pattern << c.subfolders;
  }
}

// The choice is kept in the store when it changes and comes back at the
// next start.
TEST_F(MainWindowTest, MailboxChoiceIsKept) {
  store.values["mailboxpattern"] = "1";
  store.values["includesubfolders"] = "1";
  startWindow();
  EXPECT_EQ(child<QComboBox>("cboMailboxPattern")->currentIndex(), 1);
  EXPECT_TRUE(child<QCheckBox>("chkIncludeSubfolders")->isChecked());

  child<QComboBox>("cboMailboxPattern")->setCurrentIndex(2);
  // click() toggles the checkbox and emits its signal, as a user's click would. setCurrentIndex(2)
  // likewise emits the combo's change, so both reach the store at once.
  child<QCheckBox>("chkIncludeSubfolders")->click();
  EXPECT_EQ(store.values["mailboxpattern"], "2");
  EXPECT_EQ(store.values["includesubfolders"], "0");

  window.reset();
  // "includesubfolders" keeps the "0" just stored, so only the pattern falls back to index 0.
  store.values["mailboxpattern"] = "junk";  // an unknown value is the default
  startWindow();
  EXPECT_EQ(child<QComboBox>("cboMailboxPattern")->currentIndex(), 0);
  EXPECT_FALSE(child<QCheckBox>("chkIncludeSubfolders")->isChecked());
}

// A folder selected with subfolders included is walked: its mailboxes go
// to folders of their names under the destination.
TEST_F(MainWindowTest, SelectedFolderWithSubfoldersIsWalked) {
  fs::create_directories(source.path() + "/Profile/Work.sbd");
  source.write("Profile/Inbox", Message("First"));
  // The ".msf" file makes no output of its own. The ".sbd" folder becomes "Work", holding a folder
  // for each mailbox inside it, such as "Work/Projects".
  source.write("Profile/Inbox.msf", "");
  source.write("Profile/Work.sbd/Projects", Message("Second"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  child<QCheckBox>("chkIncludeSubfolders")->setChecked(true);
  // Only "Profile" is listed, because the source holds no mailbox files at its top level.
  ASSERT_EQ(listedMailboxes(), QStringList{"Profile"});
  clickMailbox(0);
  window->commands().extract->trigger();
  EXPECT_EQ(FilesIn(destination.path()), (std::vector<std::string>{"Inbox", "Work"}));
  EXPECT_EQ(FilesIn(destination.path() + "/Inbox"),
            std::vector<std::string>{"First(ann@example com).txt"});
  EXPECT_EQ(FilesIn(destination.path() + "/Work/Projects"),
            std::vector<std::string>{"Second(ann@example com).txt"});
}

TEST_F(MainWindowTest, DestinationTextFollowsTheDestinationList) {
  startWindow();
  showDestination(destination.path());
  EXPECT_EQ(child<QLineEdit>("txtDestinationDirectory")->text(),
            QString::fromStdString(destination.path()));
}

TEST_F(MainWindowTest, RunWritesEveryMessageWithTheCommandsLocked) {
  source.write("IN.MBX", Message("First") + Message("Second"));
  source.write("b.mbx", Message("Third"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  click("cmdSelectAll");
  // "b.mbx" comes before "IN.MBX" because the list ignores case. The run handles them in this
  // order, as the first status line shows.
  EXPECT_EQ(window->selectedMailboxes(), (QStringList{"b.mbx", "IN.MBX"}));

  // Each field starts at the opposite of the value the test expects, so a check that never ran or
  // skipped a field fails.
  struct Seen {
    bool checked = false, extract = true, exit = true, copy = true, options = true;
    bool makeDirectory = true, list = true, selectAll = true, drives = true;
    bool viewStatus = false, closed = true, stillVisible = false, busy = false, progress = false;
  } seen;
  extractWhile([&] {
    const CommandSet& c = window->commands();
    seen.checked = true;
    seen.extract = c.extract->isEnabled();
    seen.exit = c.exit->isEnabled();
    seen.copy = c.copyAttachments->isEnabled();
    seen.options = c.options->isEnabled();
    seen.viewStatus = c.viewStatus->isEnabled();
    seen.makeDirectory = child<QPushButton>("cmdCreateDirectory")->isEnabled();
    seen.list = mailboxList()->isEnabled() || child<QWidget>("cboMailboxPattern")->isEnabled() ||
                child<QWidget>("chkIncludeSubfolders")->isEnabled();
    seen.selectAll = child<QPushButton>("cmdSelectAll")->isEnabled();
    seen.drives = child<QWidget>("drvSourceDrive")->isEnabled() ||
                  child<QWidget>("drvDestinationDrive")->isEnabled() ||
                  child<QWidget>("dirSourceDirectory")->isEnabled() ||
                  child<QWidget>("dirDestinationDirectory")->isEnabled();
    // Closing during the run is refused and the window stays visible. The existing note says it
    // saves nothing either.
    seen.closed = window->close();
    seen.stillVisible = window->isVisible();
    seen.busy = window->cursor().shape() == Qt::WaitCursor;
    seen.progress = progress()->isVisible();
  });

  ASSERT_TRUE(seen.checked);
  EXPECT_FALSE(seen.extract);
  EXPECT_FALSE(seen.exit);
  EXPECT_FALSE(seen.copy);
  EXPECT_FALSE(seen.options);
  EXPECT_FALSE(seen.makeDirectory);
  EXPECT_FALSE(seen.list);
  EXPECT_FALSE(seen.selectAll);
  EXPECT_FALSE(seen.drives);
  EXPECT_TRUE(seen.viewStatus);
  EXPECT_FALSE(seen.closed);
  EXPECT_TRUE(seen.stillVisible);
  EXPECT_TRUE(seen.busy);
  EXPECT_TRUE(seen.progress);
  EXPECT_TRUE(store.writes.empty());  // the refused close saved nothing

  // Three messages in two mailboxes give three files.
  EXPECT_EQ(FilesIn(destination.path()).size(), 3u);
  const std::vector<std::string> lines = statusLines();
  ASSERT_FALSE(lines.empty());
  // rfind(prefix, 0) == 0 is a prefix test. Only the text before " on " is compared.
  EXPECT_EQ(lines.front().rfind("Extracting messages from '" + source.file("b.mbx") + "' on ", 0),
            0u);
  EXPECT_EQ(lines.back().rfind("Finished Extraction, processed 2 mailbox(es) on ", 0), 0u);

  // The end of the run: no selection, the summary blinking, everything back.
  EXPECT_TRUE(window->selectedMailboxes().isEmpty());
  EXPECT_TRUE(mailboxList()->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(summary()->text(), kPleaseSelect);
  EXPECT_TRUE(blinkTimer()->isActive());
  EXPECT_TRUE(window->commands().extract->isEnabled());
  EXPECT_TRUE(window->commands().exit->isEnabled());
  // Copying was never turned on, so the end of the run leaves the attachment directory command
  // off.
  EXPECT_FALSE(window->commands().attachmentDirectory->isEnabled());
  EXPECT_TRUE(mailboxList()->isEnabled());
  EXPECT_TRUE(child<QPushButton>("cmdSelectAll")->isEnabled());
  EXPECT_NE(window->cursor().shape(), Qt::WaitCursor);
  EXPECT_FALSE(progress()->isVisible());
  EXPECT_TRUE(window->commandsEnabled());
}

TEST_F(MainWindowTest, CancelEndsTheRunAfterTheNextMessage) {
  // Cancel is clicked at the run's first chance for input, while the first message is handled.
  // Only that message is written, and the other two are not.
  source.write("box.mbx", Message("One") + Message("Two") + Message("Three"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  click("cmdSelectAll");

  extractWhile([&] {
    auto* cancel = progress()->findChild<QPushButton*>("cmdCancel");
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
  });

  EXPECT_EQ(FilesIn(destination.path()).size(), 1u);
  const std::vector<std::string> lines = statusLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Quit before finishing extraction on ", 0), 0u);
  // The request is cleared when the run ends, as is the selection.
  EXPECT_FALSE(window->cancelRequested());
  EXPECT_TRUE(window->selectedMailboxes().isEmpty());
}

struct PreconditionCase {
  const char* name;
  bool chooseMailbox;
  QString expectedText;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const PreconditionCase& c, std::ostream* os) { *os << c.name; }

class PreconditionTest : public MainWindowTest,
                         public ::testing::WithParamInterface<PreconditionCase> {};

// The NoMailbox case has no destination either, yet gets the mailbox message, so the mailbox is
// checked before the destination. A refused run writes no status line and keeps the selection.
TEST_P(PreconditionTest, RefusedRunKeepsTheSelection) {
  source.write("a.mbx", Message("One"));
  startWindow();
  showSource(source.path());
  if (GetParam().chooseMailbox) clickMailbox(0);
  const QStringList before = window->selectedMailboxes();

  window->commands().extract->trigger();

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].text, GetParam().expectedText);
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.beeps, 1);
  EXPECT_EQ(window->selectedMailboxes(), before);
  EXPECT_TRUE(window->commands().extract->isEnabled());
  EXPECT_TRUE(statusLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Preconditions, PreconditionTest,
                         ::testing::Values(PreconditionCase{"NoMailbox", false,
                                                            "No source mailbox(es) selected."},
                                           PreconditionCase{"NoDestination", true,
                                                            "No destination directory selected."}),
                         [](const auto& test) { return std::string(test.param.name); });

class MakeDirectoryTest : public MainWindowTest {
 protected:
  // The destination is set before each test because answers are read against it: a relative name
  // is created under it.
  void SetUp() override {
    MainWindowTest::SetUp();
    startWindow();
    showDestination(destination.path());
  }
  QString inDestination(const std::string& name) const {
    return QString::fromStdString(destination.file(name));
  }
  QString destinationText() const { return child<QLineEdit>("txtDestinationDirectory")->text(); }
};

TEST_F(MakeDirectoryTest, CreatesTheDirectoryAndMakesItTheDestination) {
  // The prompter hands out `inputs` in order, one for each input box.
  prompter.inputs = {inDestination("new")};
  click("cmdCreateDirectory");

  ASSERT_EQ(prompter.inputPrompts.size(), 1u);
  // Each prompt is recorded as title, text and default joined by "|". The default is the home
  // directory's "convmbxs", not the destination.
  EXPECT_EQ(prompter.inputPrompts[0],
            "Create Directory|Enter the path name for the directory to be created.|" +
                QDir::homePath() + "/convmbxs");
  EXPECT_TRUE(fs::is_directory(destination.file("new")));
  EXPECT_EQ(statusLines(),
            std::vector<std::string>{"Created directory " + destination.file("new")});
  EXPECT_EQ(destinationText(), inDestination("new"));
  EXPECT_TRUE(prompter.boxes.empty());
}

// A run stops the directory lists watching the disk while it writes; a
// directory made afterwards still becomes the destination, shown in the list.
TEST_F(MakeDirectoryTest, WorksAfterARunAsBefore) {
  // Turning the commands off and back on takes the window through the same lock a run applies,
  // without extracting anything.
  window->setCommandsEnabled(false);
  window->setCommandsEnabled(true);
  prompter.inputs = {inDestination("after")};
  click("cmdCreateDirectory");
  EXPECT_EQ(destinationText(), inDestination("after"));
  const QTreeView* list = child<QTreeView>("dirDestinationDirectory");
  // QFileSystemModel loads directories in the background, so the list's current row is waited for
  // instead of read at once.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return list->currentIndex().data(QFileSystemModel::FilePathRole).toString() ==
           inDestination("after");
  }));
}

TEST_F(MakeDirectoryTest, RelativeAnswerLiesUnderTheDestinationList) {
  // A plain name is created under the directory the destination list shows.
  prompter.inputs = {QString("relative")};
  click("cmdCreateDirectory");
  EXPECT_TRUE(fs::is_directory(destination.file("relative")));
  EXPECT_EQ(destinationText(), inDestination("relative"));
}

TEST_F(MakeDirectoryTest, ExistingDirectoryAsksAgainAfterOk) {
  fs::create_directory(destination.file("old"));
  // The first answer exists, so a Critical box with OK and Cancel appears. OK asks again, and the
  // second answer is created and becomes the destination.
  prompter.inputs = {inDestination("old"), inDestination("fresh")};
  prompter.answers = {MessageAnswer::Ok};
  click("cmdCreateDirectory");

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].text, "Directory already exists.");
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Critical);
  EXPECT_EQ(prompter.boxes[0].buttons, MessageButtons::OkCancel);
  EXPECT_EQ(prompter.beeps, 1);
  EXPECT_EQ(prompter.inputPrompts.size(), 2u);
  EXPECT_EQ(destinationText(), inDestination("fresh"));
}

TEST_F(MakeDirectoryTest, ExistingFileAndCancelEndTheCommand) {
  // A file of that name also counts as existing. Cancel ends the command without a second prompt,
  // nothing is created and the destination stays as it was.
  destination.write("plain", "x");
  prompter.inputs = {inDestination("plain"), inDestination("never")};
  prompter.answers = {MessageAnswer::Cancel};
  click("cmdCreateDirectory");

  EXPECT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.inputPrompts.size(), 1u);
  EXPECT_FALSE(fs::exists(destination.file("never")));
  EXPECT_TRUE(statusLines().empty());
  EXPECT_EQ(destinationText(), QString::fromStdString(destination.path()));
}

TEST_F(MakeDirectoryTest, TwoLevelsDownIsAnErrorAndAsksAgain) {
  // "x" does not exist, so "x/y" is two levels below an existing directory and is refused. The
  // second, empty answer ends the command without another box.
  prompter.inputs = {inDestination("x/y"), QString()};
  click("cmdCreateDirectory");

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].text,
            "Error creating directory.\r\n\r\nMake sure you are specifying a directory at the "
            "root level, or only one directory lower than an existing directory");
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.boxes[0].buttons, MessageButtons::Ok);
  EXPECT_EQ(prompter.beeps, 1);
  EXPECT_EQ(prompter.inputPrompts.size(), 2u);  // the empty second answer ended it
  EXPECT_FALSE(fs::exists(destination.file("x")));
  EXPECT_TRUE(statusLines().empty());
}

TEST_F(MainWindowTest, CopyAttachmentsShowsTheAttachmentDirectory) {
  TempDir attachments;
  TempDir otherAttachments;
  startWindow();
  const CommandSet& c = window->commands();
  auto* display = child<QLineEdit>("txtShowAttachmentDirectory");
  AttachmentDirectoryDialog& dialog = window->attachmentDirectoryDialog();
  auto dialogButton = [&](const char* name) {
    QTest::mouseClick(dialog.findChild<QPushButton*>(name), Qt::LeftButton);
  };

  // Turning copying on enables the directory command and shows the display and its label with the
  // messages' directory text.
  c.copyAttachments->trigger();
  EXPECT_TRUE(c.copyAttachments->isChecked());
  EXPECT_TRUE(c.attachmentDirectory->isEnabled());
  EXPECT_TRUE(display->isVisible());
  EXPECT_TRUE(child<QLabel>("lblAttachmentDirectory")->isVisible());
  EXPECT_EQ(display->text(), kMessagesDirectory);

  c.attachmentDirectory->trigger();
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_TRUE(dialog.findChild<DirectoryList*>("dirAttachmentdirectory")
                  ->setPath(QString::fromStdString(attachments.path())));
  dialogButton("cmdOK");
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(display->text(), QString::fromStdString(attachments.path()));

  // Cancel does not keep the earlier choice: the display goes back to the messages' directories.
  c.attachmentDirectory->trigger();
  dialogButton("cmdCancel");
  EXPECT_EQ(display->text(), kMessagesDirectory);

  // Off resets the dialog's choice, so on again shows the messages' directories.
  c.attachmentDirectory->trigger();
  ASSERT_TRUE(dialog.findChild<DirectoryList*>("dirAttachmentdirectory")
                  ->setPath(QString::fromStdString(otherAttachments.path())));
  dialogButton("cmdOK");
  EXPECT_EQ(display->text(), QString::fromStdString(otherAttachments.path()));
  // Turning copying off disables the command, hides the display and resets the dialog's choice to
  // "(none selected)".
  c.copyAttachments->trigger();
  EXPECT_FALSE(c.attachmentDirectory->isEnabled());
  EXPECT_FALSE(display->isVisible());
  EXPECT_EQ(dialog.choice(), "(none selected)");
  c.copyAttachments->trigger();
  EXPECT_EQ(display->text(), kMessagesDirectory);
}

TEST_F(MainWindowTest, AttachmentDirectoryStaysOffAfterARunUnlessCopying) {
  source.write("a.mbx", Message("One"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  window->commands().copyAttachments->trigger();
  clickMailbox(0);
  bool enabledDuringRun = true;
  // The command is off during the run and on again afterwards, because copying is still on.
  extractWhile([&] { enabledDuringRun = window->commands().attachmentDirectory->isEnabled(); });
  EXPECT_FALSE(enabledDuringRun);
  EXPECT_TRUE(window->commands().attachmentDirectory->isEnabled());
}

// ---- Toolbar ----

struct ToolCommandCase {
  const char* button;
  // The action's object name, which the spies below are keyed by.
  const char* action;  // the menu entry's object name
};

void PrintTo(const ToolCommandCase& c, std::ostream* os) { *os << c.button; }

class ToolCommandTest : public MainWindowTest,
                        public ::testing::WithParamInterface<ToolCommandCase> {};

TEST_P(ToolCommandTest, ButtonTriggersItsMenuEntryAndNoOther) {
  startWindow();
  // Waiting until the window is exposed lets the clicks reach buttons that are laid out on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->commands().copyAttachments->trigger();  // picAttachdir works only while copying
  std::map<QString, std::unique_ptr<QSignalSpy>> spies;
  // Every action whose name starts with "mnu" gets a spy, so a button triggering a second entry
  // would also show up.
  for (QAction* action : window->findChildren<QAction*>()) {
    if (action->objectName().startsWith("mnu")) {
      spies[action->objectName()] = std::make_unique<QSignalSpy>(action, &QAction::triggered);
    }
  }
  // Guards against a case naming an action that has no spy, which would otherwise pass with every
  // count at 0.
  ASSERT_TRUE(spies.contains(GetParam().action));

  clickTool(GetParam().button);

  for (const auto& [name, spy] : spies) {
    EXPECT_EQ(spy->count(), name == GetParam().action ? 1 : 0) << name.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ToolCommandTest,
    ::testing::Values(ToolCommandCase{"picAttach", "mnuMoveAttachments"},
                      ToolCommandCase{"picAttachdir", "mnuAttachmentDirectory"},
                      ToolCommandCase{"picOptions", "mnuOptions"},
                      ToolCommandCase{"picConvert", "mnuConvert"},
                      ToolCommandCase{"picStatus", "mnuViewStatus"},
                      ToolCommandCase{"picClock", "mnuChangeFileTimes"},
                      ToolCommandCase{"picExit", "mnuExit"}, ToolCommandCase{"picHelp", "mnuHelp"}),
    [](const auto& test) { return std::string(test.param.button); });

struct FormatCase {
  const char* name;
  const char* button;
  // The format the button selects. The window starts in the other one.
  bool html;  // the format the button stores
  const char* extension;
  std::pair<int, int> picturesBefore;  // picText, picHTML with the other format in use
  std::pair<int, int> picturesAfter;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormatButtonTest : public MainWindowTest, public ::testing::WithParamInterface<FormatCase> {};

// The window starts with the other format loaded; the button switches the
// option set, the pictures and the options dialog's controls, which stays
// hidden.
TEST_P(FormatButtonTest, SwitchesOptionsPicturesAndDialogControls) {
  const FormatCase& c = GetParam();
  // The store holds the opposite format, so each option the button sets is seen changing from its
  // loaded value.
  store.values["addhtml"] = c.html ? "0" : "1";
  store.values["thread"] = c.html ? "0" : "1";
  store.values["extetext"] = c.html ? "txt" : "htm";
  store.values["collapseETF"] = c.html ? "1" : "0";
  startWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // Checks that the loaded state is really the other format before the click.
  ASSERT_EQ(options.isOn(Option::htmlOutput), !c.html);
  EXPECT_EQ(std::make_pair(pictureOf("picText"), pictureOf("picHTML")), c.picturesBefore);

  clickTool(c.button);

  EXPECT_EQ(options.isOn(Option::htmlOutput), c.html);
  EXPECT_EQ(options.isOn(Option::threadReplies), c.html);
  EXPECT_EQ(options.text(Option::fileExtension), c.extension);
  EXPECT_EQ(options.isOn(Option::stripEnrichedText), !c.html);
  EXPECT_EQ(std::make_pair(pictureOf("picText"), pictureOf("picHTML")), c.picturesAfter);

  auto* addHtml = optionsControl<QCheckBox>("chkAddhtml");
  auto* thread = optionsControl<QCheckBox>("chkThread");
  auto* strip = optionsControl<QCheckBox>("chkcollapseETF");
  EXPECT_EQ(addHtml->isChecked(), c.html);
  EXPECT_EQ(thread->isChecked(), c.html);
  // The thread box is enabled only for hypertext, and the strip box only for text, in step with
  // their checks.
  EXPECT_EQ(thread->isEnabled(), c.html);
  EXPECT_EQ(strip->isChecked(), !c.html);
  EXPECT_EQ(strip->isEnabled(), !c.html);
  EXPECT_EQ(optionsControl<QComboBox>("cmbExtension")->currentText(), c.extension);
  // The dialog's controls follow the button without the dialog being shown, and no box appears.
  EXPECT_FALSE(optionsDialog()->isVisible());
  EXPECT_TRUE(prompter.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FormatButtonTest,
    ::testing::Values(FormatCase{"Text", "picText", false, "txt", {27, 30}, {28, 29}},
                      FormatCase{"Hypertext", "picHTML", true, "htm", {28, 29}, {27, 30}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(MainWindowTest, FormatPicturesFollowTheDialogAndItsReset) {
  startWindow();
  auto formatPictures = [&] { return std::make_pair(pictureOf("picText"), pictureOf("picHTML")); };
  ASSERT_FALSE(options.isOn(Option::htmlOutput));
  // The defaults are text output, which gives the same pair as the "Hypertext" case's starting
  // state.
  EXPECT_EQ(formatPictures(), std::make_pair(28, 29));

  window->commands().options->trigger();
  optionsControl<QCheckBox>("chkAddhtml")->click();
  EXPECT_TRUE(options.isOn(Option::htmlOutput));
  EXPECT_EQ(formatPictures(), std::make_pair(27, 30));

  // Reset brings back the text defaults, and the pictures follow without the dialog being closed.
  optionsControl<QPushButton>("cmdReset")->click();
  EXPECT_FALSE(options.isOn(Option::htmlOutput));
  EXPECT_EQ(formatPictures(), std::make_pair(28, 29));
}

TEST_F(MainWindowTest, CopyAttachmentsPicturesFollowMenuAndButton) {
  startWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QAction* copy = window->commands().copyAttachments;
  struct Step {
    const char* how;  // "start", "menu" or "button"
    bool checked;
    int attachPicture;
    int directoryPicture;
  };
  // Each step flips the previous state, by menu or by button in turn, so both paths are shown to
  // update the check, the display and both pictures.
  const Step steps[] = {{"start", false, 14, 17},
                        {"menu", true, 15, 16},
                        {"button", false, 14, 17},
                        {"button", true, 15, 16},
                        {"menu", false, 14, 17}};
  for (const Step& step : steps) {
    if (std::string(step.how) == "menu") copy->trigger();
    if (std::string(step.how) == "button") clickTool("picAttach");
    SCOPED_TRACE(std::string(step.how) + (step.checked ? " on" : " off"));
    EXPECT_EQ(copy->isChecked(), step.checked);
    EXPECT_EQ(child<QLineEdit>("txtShowAttachmentDirectory")->isVisible(), step.checked);
    EXPECT_EQ(pictureOf("picAttach"), step.attachPicture);
    EXPECT_EQ(pictureOf("picAttachdir"), step.directoryPicture);
    // The directory button can be clicked only while copying is on.
    EXPECT_EQ(toolButton("picAttachdir")->isEnabled(), step.checked);
  }
}

class ToolbarDuringRunTest : public MainWindowTest, public ::testing::WithParamInterface<bool> {};

// During the run the buttons of the commands it must not meet are dead (a
// click on them changes nothing); afterwards all come back, the attachment
// directory's only while copying.
TEST_P(ToolbarDuringRunTest, RunDisablesItsButtonsUntilItEnds) {
  const bool copying = GetParam();
  // The buttons whose commands the run locks. The three in `unlocked` stay usable while it runs.
  const char* const locked[] = {"picConvert", "picAttach", "picAttachdir", "picOptions",
                                "picExit",    "picText",   "picHTML"};
  const char* const unlocked[] = {"picStatus", "picClock", "picHelp"};
  source.write("a.mbx", Message("One"));
  startWindow();
  showSource(source.path());
  showDestination(destination.path());
  if (copying) window->commands().copyAttachments->trigger();
  clickMailbox(0);

  std::map<std::string, bool> enabledDuringRun;
  bool stillVisible = false;
  bool htmlAfterClick = true;
  extractWhile([&] {
    for (const char* name : locked) enabledDuringRun[name] = toolButton(name)->isEnabled();
    for (const char* name : unlocked) enabledDuringRun[name] = toolButton(name)->isEnabled();
    // Clicking dead buttons: the window stays visible and the format stays text, as the checks
    // after the run show.
    clickTool("picExit");
    clickTool("picHTML");
    stillVisible = window->isVisible();
    htmlAfterClick = options.isOn(Option::htmlOutput);
  });

  ASSERT_FALSE(enabledDuringRun.empty());
  for (const char* name : locked) EXPECT_FALSE(enabledDuringRun[name]) << name;
  for (const char* name : unlocked) EXPECT_TRUE(enabledDuringRun[name]) << name;
  EXPECT_TRUE(stillVisible);
  EXPECT_FALSE(htmlAfterClick);
  // The one message is still written after the clicks on Exit and HTML.
  EXPECT_EQ(FilesIn(destination.path()).size(), 1u);

  for (const char* name : locked) {
    // After the run every locked button comes back, except the attachment directory's, which needs
    // copying on.
    const bool expected = std::string(name) != "picAttachdir" || copying;
    EXPECT_EQ(toolButton(name)->isEnabled(), expected) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(CopyAttachments, ToolbarDuringRunTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "On" : "Off"; });

// "Show Tool Tips" decides whether a tick of Timer2 shows the tip; moving
// over either frame hides a shown tip and stops Timer2.
TEST_F(MainWindowTest, TipsFollowTheMenuAndHideOverTheFrames) {
  store.values["tooltips"] = "False";
  startWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  ToolBar* toolBar = window->toolBarStrip();
  auto* tip = child<QLineEdit>("txtToolTip");
  auto* timer2 = child<QTimer>("Timer2");
  auto restOn = [&](const char* name) {
    QTest::mouseMove(toolButton(name));
    // Calling placeTip directly does the tick's work at once instead of waiting for Timer2's
    // interval.
    toolBar->placeTip();  // the tick of Timer2
  };

  restOn("picConvert");
  // Timer2 runs after a hover even with tips off. Only the shown tip depends on the menu entry.
  EXPECT_TRUE(timer2->isActive());
  EXPECT_FALSE(tip->isVisible());

  window->commands().showToolTips->trigger();
  restOn("picConvert");
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->text(), "Start Extraction");

  for (const char* frameName : {"fraSource", "fraDestination"}) {
    restOn("picHelp");
    ASSERT_TRUE(tip->isVisible()) << frameName;
    auto* frame = child<QGroupBox>(frameName);
    // A point just inside the frame's lower right, where no child widget sits, so the move event
    // goes to the frame itself, as the next line checks.
    const QPoint edge(frame->width() - 2, frame->height() - 2);
    ASSERT_EQ(frame->childAt(edge), nullptr) << frameName;
    QTest::mouseMove(frame, edge);
    EXPECT_FALSE(tip->isVisible()) << frameName;
    EXPECT_FALSE(timer2->isActive()) << frameName;
  }

  window->commands().showToolTips->trigger();
  restOn("picStatus");
  EXPECT_FALSE(tip->isVisible());
}

struct ShortcutCase {
  const char* name;
  QKeyCombination key;
  const char* command;  // the action's object name
};

void PrintTo(const ShortcutCase& c, std::ostream* os) { *os << c.name; }

class MenuShortcutTest : public MainWindowTest,
                         public ::testing::WithParamInterface<ShortcutCase> {};

// The menu shortcuts win over the read-only text box, which would otherwise
// take Ctrl+C and Ctrl+A for the clipboard and for selecting its text.
TEST_P(MenuShortcutTest, ShortcutRunsTheMenuEntry) {
  startWindow();
  showDestination(destination.path());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // The action is found by object name among the window's children, as the toolbar test's spies
  // are.
  auto* command = child<QAction>(GetParam().command);
  QSignalSpy triggered(command, &QAction::triggered);
  auto* text = child<QLineEdit>("txtDestinationDirectory");
  // The focused destination box would take these keys as cut, copy, paste and select all if the
  // menu shortcuts did not come first.
  text->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }));
  // The About box is modal: its OK is clicked as soon as it shows.
  QTimer::singleShot(0, [] {
    // When no modal widget is active as the timer fires, as for the non-About cases, it does
    // nothing.
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QTest::mouseClick(modal->findChild<QPushButton*>("Command1"), Qt::LeftButton);
    }
  });

  // A count of exactly 1 shows the menu entry, not the line edit, took the key.
  QTest::keyClick(text, GetParam().key.key(), GetParam().key.keyboardModifiers());

  EXPECT_EQ(triggered.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    InDestinationText, MenuShortcutTest,
    ::testing::Values(ShortcutCase{"CtrlC", Qt::CTRL | Qt::Key_C, "mnuChangeFileTimes"},
                      ShortcutCase{"CtrlX", Qt::CTRL | Qt::Key_X, "mnuConvert"},
                      ShortcutCase{"CtrlV", Qt::CTRL | Qt::Key_V, "mnuSaveonExit"},
                      ShortcutCase{"CtrlA", Qt::CTRL | Qt::Key_A, "mnuAbout"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace parlune::test
