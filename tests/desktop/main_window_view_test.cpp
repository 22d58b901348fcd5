// What a user sees of the main window around their work: message boxes give
// the keys back to the window and control they came from, the directory lists
// keep their folders in a file manager's order through runs and new
// directories, the selection summary fits whatever a run can take, and a run
// leaves the source directory list showing its folders.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/options/option_store.h"
#include "core/platform/platform.h"
#include "desktop/main_window.h"
#include "desktop/status_printing.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/prompter.h"
#include "desktop_support/no_printers.h"
#include "desktop_support/scripted_prompter.h"
#include "support/case_names.h"
#include "support/memory_store.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using test::CaseName;
using test::PrintTo;

// Builds one mbox message with CRLF line endings: the separator line starting with "From ", three
// headers, a blank line and a one-line body, with the given text as the subject.
std::string Message(const std::string& subject) {
  return "From ann@example.com Tue Mar  5 10:20:30 1996\r\nFrom: ann@example.com\r\nSubject: " +
         subject + "\r\nDate: Tue, 5 Mar 1996 10:20:30 -0500\r\n\r\nBody\r\n";
}

class MainWindowViewTest : public ::testing::Test {
 protected:
  // Default options go into the store before each test, so every window the test starts reads from
  // a filled store.
  void SetUp() override { WriteDefaultOptions(store); }

  // Builds the window over the fixture's options, store and printers with the given prompter, then
  // starts it; tests pick the prompter to choose scripted answers or real message boxes.
  void startWindow(Prompter& shown) {
    window = std::make_unique<MainWindow>(options, store, shown, SystemPlatform(), printers);
    window->start();
  }

  template <typename T>
  T* child(QObject* parent, const char* name) const {
    // A missing child fails the test with its object name printed, but the check does not stop the
    // test and null is still returned.
    T* found = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  DirectoryList* directoryList(const char* name) const {
    return child<DirectoryList>(window.get(), name);
  }
  // The folder names the list shows under `path`, top to bottom.
  static QStringList shownUnder(const QTreeView* list, const QString& path) {
    const QAbstractItemModel* model = list->model();
    // Walks up from the current item to the ancestor whose file path is `path`; if none matches,
    // the walk ends at the invalid root index and the model's top-level rows are listed instead.
    QModelIndex parent = list->currentIndex();
    while (parent.isValid() && parent.data(QFileSystemModel::FilePathRole).toString() != path) {
      parent = parent.parent();
    }
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row) {
      names.append(model->index(row, 0, parent).data().toString());
    }
    return names;
  }

  OptionSet options;
  MemoryStore store;
  ScriptedPrompter prompter;
  NoPrinters printers;
  TempDir source;
  TempDir destination;
  // Declared last, so it is destroyed before the other members.
  std::unique_ptr<MainWindow> window;
};

// ---- Message boxes give the keys back ----

// Answers the real message boxes as they come, noting their texts.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    // Polls every 20 ms instead of waiting on a signal, because the box is opened modally by the
    // code under test and blocks the test's own flow.
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Only a visible modal QMessageBox is answered; other modal dialogs, such as the options
      // dialog itself, are skipped.
      if (box == nullptr || !box->isVisible()) return;
      texts.append(box->text());
      // Clicking Ok closes the box, and the test then checks where the keys went.
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start();
  }
  QStringList texts;

 private:
  QTimer timer_;
};

struct FocusCase {
  const char* name;
  const char* window;    // the dialog the user works in
  const char* control;   // the control that has the keys
  // For example "0" replaces the truncate-length text and brings the 1 to 255 range box.
  const char* typed;     // typed into it after selecting its text ("" clicks it)
  const char* expected;  // the box that comes
};

class FocusAfterBoxTest : public MainWindowViewTest,
                          public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusAfterBoxTest, TheWindowAndControlGetTheKeysBack) {
  const FocusCase& c = GetParam();
  // The system prompter shows real message boxes, which is what BoxAnswerer watches for.
  startWindow(SystemPrompter());
  if (std::string(c.window) == "frmOptions") {
    window->commands().options->trigger();
  } else {
    window->commands().changeFileTimes->trigger();
  }
  auto* dialog = child<QDialog>(window.get(), c.window);
  // Keys and clicks go to the active window, so the test waits until the dialog has taken over
  // before touching it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
  auto* control = child<QWidget>(dialog, c.control);
  // A control on a hidden tab page cannot take focus or clicks, so the page that holds it is made
  // current first.
  if (auto* pages = dialog->findChild<QTabWidget*>()) {
    for (int page = 0; page < pages->count(); ++page) {
      if (pages->widget(page)->isAncestorOf(control)) pages->setCurrentIndex(page);
    }
  }
  QWidget* keys = control;
  // An editable combo box passes its keys to its line edit, so keys are sent there directly.
  if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->lineEdit()) {
    keys = combo->lineEdit();
  }
  BoxAnswerer answerer;
  QWidget* focused = nullptr;  // the control as the user has it
  if (*c.typed == '\0') {
    QTest::mouseClick(control, Qt::LeftButton);
    focused = control;
  } else {
    control->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return control->hasFocus(); }));
    // The focus widget can differ from the control, for example when an editable combo box passes
    // focus to its line edit, so the widget actually focused is recorded for the final comparison.
    focused = QApplication::focusWidget();
    QTest::keyClick(keys, Qt::Key_End);
    // End then Shift+Home selects all existing text, so the typed characters replace it rather
    // than append.
    QTest::keyClick(keys, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(keys, c.typed);
  }

  ASSERT_TRUE(QTest::qWaitFor([&] { return !answerer.texts.isEmpty(); }));
  EXPECT_EQ(answerer.texts.first().toStdString(), c.expected);
  // After Ok, both the dialog and the exact widget that had focus must be active again.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }));
  EXPECT_EQ(QApplication::focusWidget(), focused);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, FocusAfterBoxTest,
    ::testing::Values(FocusCase{"TruncateOutOfRange", "frmOptions", "txtTruncateFilenames", "0",
                                "Value must be a number between 1 and 255"},
                      FocusCase{"WarnOutOfRange", "frmOptions", "txtWarnConvert", "0",
                                "Value must be a number between 1 and 999999"},
                      FocusCase{"ExtensionCharacter", "frmOptions", "cmbExtension", "a.",
                                "Invalid characters will be removed from the extension"},
                      FocusCase{"WriteWithoutFiles", "frmChangeTime", "cmdWriteFileTimes", "",
                                "No files selected."}),
    CaseName<FocusCase>);

// ---- Directory order ----

// Folders made in an order of their own, with letter case and numbers that
// a plain comparison puts elsewhere.
const char* const kFolders[] = {"out", "runtime", "shots", "bigin", "Home", "wmhome",
                                "bin", "in",      "a10",   "a9",    "Zed"};

TEST_F(MainWindowViewTest, DirectoryListsKeepTheFileManagersOrder) {
  for (const char* name : kFolders) {
    // The same eleven names go into both trees, so both lists are checked against one expected
    // order.
    fs::create_directory(source.file(name));
    fs::create_directory(destination.file(name));
  }
  source.write("a.mbx", Message("One"));
  startWindow(prompter);
  ASSERT_TRUE(directoryList("dirSourceDirectory")->setPath(QString::fromStdString(source.path())));
  ASSERT_TRUE(directoryList("dirDestinationDirectory")
                  ->setPath(QString::fromStdString(destination.path())));
  // The order is case-insensitive and number-aware: a9 before a10, Home between bin and in, Zed
  // last.
  const QStringList sorted = {"a9",  "a10",     "bigin", "bin",    "Home", "in",
                              "out", "runtime", "shots", "wmhome", "Zed"};
  const QString sourcePath = QString::fromStdString(source.path());
  const QString destinationPath = QString::fromStdString(destination.path());
  auto* sourceList = directoryList("dirSourceDirectory");
  auto* destinationList = directoryList("dirDestinationDirectory");
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownUnder(sourceList, sourcePath) == sorted; }))
      << shownUnder(sourceList, sourcePath).join(' ').toStdString();

  // A run, then a directory made in the destination.
  QTest::mouseClick(child<QPushButton>(window.get(), "cmdSelectAll"), Qt::LeftButton);
  // The run extracts the one selected mailbox; commands must be enabled again afterwards for the
  // button click to work.
  window->commands().extract->trigger();
  ASSERT_TRUE(window->commandsEnabled());
  // The create-directory button asks for a name through the prompter; the queued answer is the
  // full path of c-new.
  prompter.inputs = {QString::fromStdString(destination.file("c-new"))};
  QTest::mouseClick(child<QPushButton>(window.get(), "cmdCreateDirectory"), Qt::LeftButton);

  QStringList withNew = sorted;
  // Index 4 puts c-new after a9, a10, bigin and bin and before Home.
  withNew.insert(4, "c-new");
  // The source list must keep its order after the run, not only the destination list that gained a
  // folder.
  EXPECT_TRUE(QTest::qWaitFor([&] { return shownUnder(sourceList, sourcePath) == sorted; }))
      << shownUnder(sourceList, sourcePath).join(' ').toStdString();
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return shownUnder(destinationList, destinationPath) == withNew;
  })) << shownUnder(destinationList, destinationPath).join(' ').toStdString();
}

// ---- The selection summary ----

struct SummaryCase {
  const char* name;
  int mailboxes;
  std::uintmax_t bytesEach;  // sparse files: their length costs no disk
  const char* expected;
};

class SummaryFitTest : public MainWindowViewTest,
                       public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryFitTest, TheWholeTextFitsItsBox) {
  const SummaryCase& c = GetParam();
  for (int i = 0; i < c.mailboxes; ++i) {
    // Each file is written empty then lengthened, making it sparse so huge sizes cost no disk.
    const std::string path = source.write("m" + std::to_string(i) + ".mbx", "");
    fs::resize_file(path, c.bytesEach);
  }
  startWindow(prompter);
  ASSERT_TRUE(directoryList("dirSourceDirectory")->setPath(QString::fromStdString(source.path())));
  QTest::mouseClick(child<QPushButton>(window.get(), "cmdSelectAll"), Qt::LeftButton);
  // Processing events lets the label's layout catch up with its new text before sizes are
  // measured.
  QApplication::processEvents();  // the layout follows the new text

  auto* summary = child<QLabel>(window.get(), "lblNumberSelected");
  EXPECT_EQ(summary->text().toStdString(), c.expected);
  const QRect room = summary->contentsRect();
  const int flags = static_cast<int>(summary->alignment()) |
                    (summary->wordWrap() ? static_cast<int>(Qt::TextWordWrap) : 0);
  // Measures the text with the label's own alignment and wrap flags inside its contents rectangle;
  // if it spills past that rectangle, part of the summary is cut off.
  const QRect needed = summary->fontMetrics().boundingRect(room, flags, summary->text());
  EXPECT_TRUE(room.contains(needed)) << "room " << room.width() << "x" << room.height() << ", text "
                                     << needed.width() << "x" << needed.height();
  // The label lies inside its box, and the box inside the frame.
  auto* box = summary->parentWidget();
  EXPECT_TRUE(box->rect().contains(summary->geometry()));
  EXPECT_TRUE(box->parentWidget()->rect().contains(box->geometry()));
}

// Totals are in whole K: 2560 bytes gives 2 K; six files of 52428288 bytes total 314569728 bytes,
// exactly 307197 K, which is more than six times the truncated 51199 K per file; 1200 files of
// 2^43 bytes give 1200 × 2^33 = 10307921510400 K, past any 32-bit count.
INSTANTIATE_TEST_SUITE_P(
    Selections, SummaryFitTest,
    ::testing::Values(SummaryCase{"OneSmall", 1, 2560, "1 mailbox selected,  2 K bytes"},
                      SummaryCase{"SixOf300Megabytes", 6, 52428800 - 512,
                                  "6 mailboxes selected,  307197 K bytes"},
                      SummaryCase{"ManyHuge", 1200, std::uintmax_t{1} << 43,
                                  "1200 mailboxes selected,  10307921510400 K bytes"}),
    CaseName<SummaryCase>);

// ---- The source list during a run ----

// While a run has the lists disabled, the source directory list still shows
// the folders it showed before, its current directory among them.
TEST_F(MainWindowViewTest, SourceListShowsItsFoldersDuringARun) {
  for (const char* name : kFolders) fs::create_directory(source.file(name));
  // Two messages in one mailbox give the run more than a single step of work.
  source.write("a.mbx", Message("One") + Message("Two"));
  startWindow(prompter);
  auto* list = directoryList("dirSourceDirectory");
  ASSERT_TRUE(list->setPath(QString::fromStdString(source.path())));
  ASSERT_TRUE(directoryList("dirDestinationDirectory")
                  ->setPath(QString::fromStdString(destination.path())));
  const QString sourcePath = QString::fromStdString(source.path());
  // The file system model fills in the background, so the test waits until all eleven folders are
  // listed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return shownUnder(list, sourcePath).size() == 11; }));
  QTest::mouseClick(child<QPushButton>(window.get(), "cmdSelectAll"), Qt::LeftButton);

  QStringList duringRun;
  QString currentDuringRun;
  bool currentInSight = false;
  bool disabled = false;
  // The zero-delay timer fires on the first pass of the event loop, which the test expects to
  // happen inside trigger() while the run has the list disabled.
  QTimer::singleShot(0, window.get(), [&] {
    disabled = !list->isEnabled();
    duringRun = shownUnder(list, sourcePath);
    currentDuringRun = list->currentIndex().data(QFileSystemModel::FilePathRole).toString();
    // The current item counts as visible only if its rectangle overlaps the viewport, meaning the
    // list is still scrolled to it.
    currentInSight = list->viewport()->rect().intersects(list->visualRect(list->currentIndex()));
  });
  window->commands().extract->trigger();

  EXPECT_TRUE(disabled);
  EXPECT_EQ(duringRun.size(), 11) << duringRun.join(' ').toStdString();
  // The current item during the run is the source directory itself, so its folders are its
  // children as listed.
  EXPECT_EQ(currentDuringRun, sourcePath);
  EXPECT_TRUE(currentInSight);
}

}  // namespace
}  // namespace parlune::test
