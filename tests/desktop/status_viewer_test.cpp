// frmViewStatus: its controls, showing and emptying the log, hiding without
// losing it, printing through a recording printer, and a very long log.
#include "desktop/status_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "desktop/status_printing.h"
#include "desktop_support/scripted_prompter.h"
#include "support/case_names.h"

namespace parlune {
namespace {

using test::ScriptedPrompter;

// A LinePrinter that keeps every printed line, in order, in a vector owned by someone else, and
// adds "<end>" when the document ends, so a test can see where the printout closed. Page breaks
// leave no trace in the vector. Every call reports 0.
class LinesPrinter : public LinePrinter {
 public:
  // Only a reference is held, so the vector must outlive the printer; here it is always the
  // factory's printed member.
  explicit LinesPrinter(std::vector<std::string>& lines) : lines_(lines) {}
  int printLine(const std::string& line) override {
    lines_.push_back(line);
    return 0;
  }
  int newPage() override { return 0; }
  int endDocument() override {
    lines_.push_back("<end>");
    return 0;
  }

 private:
  std::vector<std::string>& lines_;
};

// Every printer it opens writes into the same printed vector, and opens counts the calls, so a
// test can tell whether printing reached the printer at all.
class LinesFactory : public StatusPrinterFactory {
 public:
  std::vector<std::string> printed;
  int opens = 0;
  // The int& argument is ignored and left as the caller set it.
  std::unique_ptr<LinePrinter> open(int&) override {
    ++opens;
    return std::make_unique<LinesPrinter>(printed);
  }
};

// Members are built in the order they are declared, so prompter and printers exist before viewer
// takes them by reference; moving viewer above them would hand it unbuilt objects.
class StatusViewerTest : public testing::Test {
 protected:
  ScriptedPrompter prompter;
  LinesFactory printers;
  StatusViewer viewer{prompter, printers};

  // Looked up by object name on every call; it yields null when no such child exists, which is why
  // the first test asserts on it before use.
  QTableView* list() { return viewer.findChild<QTableView*>("lstStatus"); }
  QPushButton* button(const char* name) { return viewer.findChild<QPushButton*>(name); }
  // Reads the display text of column 0 of the given row, the text the user sees.
  QString shownRow(int row) {
    return list()->model()->data(list()->model()->index(row, 0)).toString();
  }
  // A failed ASSERT here returns only from this helper, so the calling test goes on after a window
  // that never appeared.
  void showAndWait() {
    viewer.showViewer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  }
};

TEST_F(StatusViewerTest, FormHasItsNamesCaptionsAndResizes) {
  EXPECT_EQ(viewer.objectName(), "frmViewStatus");
  EXPECT_EQ(viewer.windowTitle(), "Status");
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_TRUE(viewer.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(viewer.size(), QSize(617, 388));
  EXPECT_LT(viewer.minimumSize().width(), viewer.maximumSize().width());
  const QPoint screenCentre = viewer.screen()->availableGeometry().center();
  // The centres may differ by at most 2 pixels, counting x and y together, which allows for
  // rounding when the form is centred on the screen.
  EXPECT_LE((viewer.geometry().center() - screenCentre).manhattanLength(), 2);
  ASSERT_NE(list(), nullptr);
  EXPECT_EQ(list()->selectionMode(), QAbstractItemView::SingleSelection);

  showAndWait();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&viewer));
  // With the width of 617, the list must be wider than 555 pixels (617 * 9 / 10 in integer
  // arithmetic).
  EXPECT_GT(list()->width(), viewer.width() * 9 / 10);
  // Expected left to right; Print and Export PDF end in a single ellipsis character, not three
  // dots.
  const std::vector<std::pair<const char*, const char*>> buttons = {
      {"cmdClear", "&Clear"},
      {"cmdPrint", "&Print\u2026"},
      {"cmdExportPdf", "&Export PDF\u2026"},
      {"cmdOK", "&OK"}};
  // Starting at -1 lets a first button at x 0 pass the "right of the one before" check.
  int previousX = -1;
  for (const auto& [name, caption] : buttons) {
    ASSERT_NE(button(name), nullptr) << name;
    EXPECT_EQ(button(name)->text(), caption);
    EXPECT_GT(button(name)->x(), previousX) << name << " is not right of the one before";
    EXPECT_GE(button(name)->y(), list()->geometry().bottom()) << name << " is not under the list";
    previousX = button(name)->x();
  }
}

// The first line is valid UTF-8 and shows decoded as UTF-8. The byte 0xFC alone is not valid
// UTF-8, so the second line is read as Latin-1 and shows "ü". line() still returns the bytes as
// they were appended.
TEST_F(StatusViewerTest, AppendedLinesAreShownAsUtf8OrLatin1) {
  viewer.appendLine("Created directory /home/j\xC3\xB6rg/mail");  // valid UTF-8
  viewer.appendLine("From M\xFCller");                            // Latin-1
  showAndWait();
  EXPECT_EQ(viewer.lineCount(), 2);
  EXPECT_EQ(list()->model()->rowCount(), 2);
  EXPECT_EQ(shownRow(0), QString::fromUtf8("Created directory /home/j\xC3\xB6rg/mail"));
  EXPECT_EQ(shownRow(1), QString("From M") + QChar(0xFC) + "ller");
  EXPECT_EQ(viewer.line(1), "From M\xFCller");
}

TEST_F(StatusViewerTest, LinesAddedWhileShownAppearAtTheEnd) {
  showAndWait();
  viewer.appendLine("first");
  // A single line appended while the viewer is shown reaches the list at once; later lines may
  // arrive only after the event loop runs, hence the wait below.
  EXPECT_EQ(list()->model()->rowCount(), 1);  // a single line shows at once
  viewer.appendLine("second");
  EXPECT_EQ(viewer.lineCount(), 2);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 2; }));
  EXPECT_EQ(shownRow(1), "second");
}

// A run appends lines faster than anyone can read them; the list is given
// them in a few insertions rather than one by one, and misses none.
TEST_F(StatusViewerTest, ABurstOfLinesReachesTheListInFewInsertions) {
  showAndWait();
  // The spy is attached only after showing, so it counts just the insertions caused by the burst.
  QSignalSpy inserted(list()->model(), &QAbstractItemModel::rowsInserted);
  for (int i = 0; i < 2000; ++i) viewer.appendLine("line " + std::to_string(i));
  EXPECT_EQ(viewer.lineCount(), 2000);
  EXPECT_EQ(viewer.line(1999), "line 1999");
  EXPECT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == 2000; }));
  // 2000 lines must arrive in at most three rowsInserted signals, not one per line.
  EXPECT_LE(inserted.count(), 3);
  EXPECT_EQ(shownRow(1999), "line 1999");
}

// A font large enough that the ruler is wider than the list.
class LargeFont {
 public:
  // The application font is copied, given a pixel size of 18, and applied to the whole
  // application; the destructor puts the saved font back.
  LargeFont() {
    QFont large = saved_;
    large.setPixelSize(18);
    QApplication::setFont(large);
  }
  ~LargeFont() { QApplication::setFont(saved_); }

 private:
  // This initializer runs before the constructor body, so it captures the font in use before the
  // larger one replaces it.
  QFont saved_ = QApplication::font();
};

// A plain test rather than the fixture, so that the large font is already set when the viewer is
// built.
TEST(StatusViewerRuler, ListScrollsSidewaysOverTheRulerWidth) {
  LargeFont largeFont;
  ScriptedPrompter prompter;
  LinesFactory printers;
  StatusViewer viewer(prompter, printers);
  viewer.appendLine("short");
  viewer.showViewer();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  auto* list = viewer.findChild<QTableView*>("lstStatus");

  // Nine spaces and "1", ten spaces and "2", then nine spaces before each of eleven digits: 10 +
  // 11 + 11 * 10 = 131 characters.
  QString ruler = QString(9, ' ') + "1" + QString(10, ' ') + "2";
  for (const char* digit : {"3", "4", "5", "6", "7", "8", "0", "1", "2", "3", "4"}) {
    ruler += QString(9, ' ') + digit;
  }
  ASSERT_EQ(ruler.size(), 131);
  const int rulerWidth = list->fontMetrics().horizontalAdvance(ruler);
  // If the ruler fit in the list, the sideways check below would prove nothing, so this is
  // required first.
  ASSERT_GT(rulerWidth, list->viewport()->width());
  // Scrolled fully to the right, the end of the ruler's width is in view.
  QScrollBar* bar = list->horizontalScrollBar();
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 0; }));
  // The list holds only "short", yet the full scroll range plus the visible width must still reach
  // the ruler's width.
  EXPECT_GE(bar->maximum() + list->viewport()->width(), rulerWidth);
}

TEST_F(StatusViewerTest, LongerLinesWidenTheScrollRangeUntilCleared) {
  const std::string longLine(400, 'W');
  viewer.appendLine("short");
  viewer.appendLine(longLine);
  showAndWait();
  // Measured with the list's own font, so it matches the width the list lays out.
  const int longWidth = list()->fontMetrics().horizontalAdvance(QString::fromStdString(longLine));
  QScrollBar* bar = list()->horizontalScrollBar();
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return bar->maximum() + list()->viewport()->width() >= longWidth; }));

  QTest::mouseClick(button("cmdClear"), Qt::LeftButton);
  viewer.appendLine("short");
  // After Clear and one short line, the range must shrink again: the 400 W's no longer count.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return bar->maximum() + list()->viewport()->width() < longWidth; }));
}

// Clear must empty both the log and the list at once, ask nothing, and leave the next line at the
// top even though the list had been scrolled to the bottom.
TEST_F(StatusViewerTest, ClearEmptiesAtOnceAndNextLinesStartAtTheTop) {
  for (int i = 0; i < 500; ++i) viewer.appendLine("line " + std::to_string(i));
  showAndWait();
  list()->scrollToBottom();
  QTest::mouseClick(button("cmdClear"), Qt::LeftButton);
  EXPECT_EQ(viewer.lineCount(), 0);
  EXPECT_EQ(list()->model()->rowCount(), 0);
  EXPECT_TRUE(prompter.boxes.empty());
  viewer.appendLine("next run");
  EXPECT_EQ(shownRow(0), "next run");
  EXPECT_TRUE(QTest::qWaitFor([&] { return list()->verticalScrollBar()->value() == 0; }));
  // The row at the top left of the viewport is row 0, so the list really shows the top.
  EXPECT_EQ(list()->indexAt(QPoint(2, 2)).row(), 0);
}

// Ctrl+End brings the last line fully into view, above the horizontal bar.
TEST_F(StatusViewerTest, CtrlEndShowsTheWholeLastLine) {
  for (int i = 0; i < 500; ++i) viewer.appendLine("line " + std::to_string(i));
  showAndWait();
  list()->setFocus();
  // Ctrl+End makes row 499, the last of the 500, the current row.
  QTest::keyClick(list(), Qt::Key_End, Qt::ControlModifier);
  const QModelIndex last = list()->model()->index(499, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list()->currentIndex() == last; }));
  // Lets the pending scroll finish before the row's place is measured.
  QApplication::processEvents();
  const QRect shown = list()->visualRect(last);
  EXPECT_GE(shown.top(), 0);
  // The viewport excludes the horizontal scroll bar, so a bottom within it means the bar hides no
  // part of the last line.
  EXPECT_LE(shown.bottom(), list()->viewport()->rect().bottom());
}

// Enter confirms, as OK does: the viewer goes, the log stays.
TEST_F(StatusViewerTest, EnterInTheListConfirmsWithoutClearingOrPrinting) {
  // Enter must hide the viewer like OK: the line is kept, no printer is opened and no message box
  // is shown.
  viewer.appendLine("kept");
  showAndWait();
  list()->setFocus();
  QTest::keyClick(list(), Qt::Key_Return);
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_EQ(viewer.lineCount(), 1);
  EXPECT_EQ(printers.opens, 0);
  EXPECT_TRUE(prompter.boxes.empty());
}

// name becomes the test's name; path is what PathInStatusLine should return, or an empty string
// when the line names no file or folder.
struct PathLineCase {
  const char* name;
  QString line;
  QString path;
};

class PathLine : public testing::TestWithParam<PathLineCase> {};

TEST_P(PathLine, NamesTheFileOrFolderOfTheLine) {
  EXPECT_EQ(PathInStatusLine(GetParam().line), GetParam().path);
}

// Quoted paths follow Extracting, Saving and File; "Created directory" is followed by an unquoted
// path. The summary line and the quoted bare mailbox name give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Lines, PathLine,
    testing::Values(
        PathLineCase{"Extracting", "Extracting messages from '/m/IN.MBX' on 2026-01-02 03:04:05",
                     "/m/IN.MBX"},
        PathLineCase{"Saving", "Saving '/out/Lunch (Ann).txt'", "/out/Lunch (Ann).txt"},
        PathLineCase{"AlreadyExists",
                     "File '/out/a.txt' already exists, creating a unique name ...", "/out/a.txt"},
        PathLineCase{"CreatedDirectory", "Created directory /home/me/new", "/home/me/new"},
        PathLineCase{"Summary", " 2 messages extracted from IN.MBX at 2026-01-02 03:04:05", ""},
        PathLineCase{"QuotedName", "Mailbox 'IN.MBX' was empty.", ""}),
    test::CaseName<PathLineCase>);

// A double-click on a line opens what it names; a gone file opens its folder.
TEST_F(StatusViewerTest, DoubleClickOpensTheFileOrFolderOfTheLine) {
  // Three rows: a summary naming no file, a saved file that exists, and one that was never made.
  // Each row gets a click and then a double-click at its centre. The existing file opens itself,
  // the missing one opens its folder, and the summary opens nothing, so exactly two paths are
  // recorded.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile file(dir.filePath("a.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  viewer.appendLine(" 1 messages extracted from IN.MBX at 2026-01-02 03:04:05");
  viewer.appendLine("Saving '" + dir.filePath("a.txt").toStdString() + "'");
  viewer.appendLine("Saving '" + dir.filePath("gone.txt").toStdString() + "'");
  showAndWait();
  for (int row = 0; row < 3; ++row) {
    const QRect place = list()->visualRect(list()->model()->index(row, 0));
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, place.center());
  }
  EXPECT_EQ(prompter.opened, (std::vector<QString>{dir.filePath("a.txt"), dir.path()}));
}

TEST_F(StatusViewerTest, ExportPdfWritesTheChosenFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  viewer.appendLine("one line");
  // The scripted answer to the save dialog is the file name to write.
  prompter.saveFiles = {dir.filePath("status.pdf")};
  showAndWait();
  QTest::mouseClick(button("cmdExportPdf"), Qt::LeftButton);
  EXPECT_TRUE(prompter.boxes.empty());
  QFile pdf(dir.filePath("status.pdf"));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  // The PDF comes from the export, not from the line printer, whose factory must stay unopened.
  EXPECT_EQ(printers.opens, 0);  // not the line printer
}

// OK and close() both only hide: the log survives, and a line appended while hidden is there when
// the viewer is shown again.
TEST_F(StatusViewerTest, OkAndCloseBoxHideAndKeepTheLog) {
  viewer.appendLine("kept");
  showAndWait();
  QTest::mouseClick(button("cmdOK"), Qt::LeftButton);
  EXPECT_FALSE(viewer.isVisible());
  EXPECT_EQ(viewer.lineCount(), 1);

  showAndWait();
  EXPECT_EQ(shownRow(0), "kept");
  viewer.close();
  EXPECT_FALSE(viewer.isVisible());
  viewer.appendLine("after closing");
  showAndWait();
  EXPECT_EQ(viewer.lineCount(), 2);
}

TEST_F(StatusViewerTest, PrintSendsTheLogWithTodaysDateInTheHeader) {
  viewer.appendLine("one");
  viewer.appendLine("two");
  showAndWait();
  QTest::mouseClick(button("cmdPrint"), Qt::LeftButton);
  // Ten entries: four before the header, the header, two after it, the two log lines, and the
  // "<end>" marker.
  ASSERT_EQ(printers.printed.size(), 4u + 1 + 2 + 2 + 1);
  const QRegularExpression header(
      "^   Results of Mailbox Extraction --- Printed: "
      "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d   Page:  1 $");
  // The header carries the print date and time, then "Page:  1 " with two spaces before the number
  // and a trailing space.
  EXPECT_TRUE(header.match(QString::fromStdString(printers.printed[4])).hasMatch())
      << printers.printed[4];
  EXPECT_EQ(printers.printed[7], "   one");
  EXPECT_EQ(printers.printed[8], "   two");
  EXPECT_EQ(printers.printed[9], "<end>");
  EXPECT_EQ(viewer.lineCount(), 2);
}

TEST_F(StatusViewerTest, EveryPageHeaderOfOnePrintoutHasTheSameDate) {
  // 120 lines fill three pages; the viewer is never shown, so printing does not need it on screen.
  for (int i = 0; i < 120; ++i) viewer.appendLine("line");
  QTest::mouseClick(button("cmdPrint"), Qt::LeftButton);
  std::vector<std::string> headers;
  for (const std::string& printed : printers.printed) {
    if (printed.starts_with("   Results of")) headers.push_back(printed);
  }
  ASSERT_EQ(headers.size(), 3u);
  // Cuts each header just before "Page:", so only the date part is compared; a header without
  // "Page:" would be compared whole.
  const auto withoutPage = [](const std::string& h) { return h.substr(0, h.find("Page:")); };
  EXPECT_EQ(withoutPage(headers[1]), withoutPage(headers[0]));
  EXPECT_EQ(withoutPage(headers[2]), withoutPage(headers[0]));
  EXPECT_TRUE(headers[2].ends_with("Page:  3 "));
}

// An empty log gives one beep and one box and never opens a printer.
TEST_F(StatusViewerTest, PrintingAnEmptyLogSaysNothingToPrint) {
  QTest::mouseClick(button("cmdPrint"), Qt::LeftButton);
  EXPECT_EQ(prompter.beeps, 1);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, "Nothing to print ...");
  EXPECT_EQ(printers.opens, 0);
}

TEST_F(StatusViewerTest, HoldsAMillionLinesWhileShown) {
  showAndWait();
  // One million lines appended while the list is on screen.
  constexpr int kLines = 1'000'000;
  for (int i = 0; i < kLines; ++i) {
    viewer.appendLine("Message " + std::to_string(i) + " written");
  }
  EXPECT_EQ(viewer.lineCount(), kLines);
  EXPECT_TRUE(QTest::qWaitFor([&] { return list()->model()->rowCount() == kLines; }));
  list()->scrollToBottom();
  EXPECT_EQ(shownRow(kLines - 1), "Message 999999 written");
  // After scrolling to the bottom the top left of the viewport still lies over a row, so the list
  // shows lines there.
  EXPECT_TRUE(list()->indexAt(QPoint(2, 2)).isValid());
}

}  // namespace
}  // namespace parlune
