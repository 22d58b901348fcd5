// The file time dialog: its start from the clock, the extended switch, the
// "Now" and copy buttons, the checks when a field is left, the choice of
// files with its count label, and writing the times to real files (checked
// with stat), with the questions and the error count.
#include "desktop/dialogs/file_time/file_time_dialog.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "core/filetime/file_times.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/theme_colours.h"
#include "desktop_support/scripted_prompter.h"
#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/temp_dir.h"

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;
using test::ScriptedPrompter;
using test::TempDir;

// The real file system with a clock that moves one second per reading and a
// zone five hours west of Greenwich without daylight-saving time.
class ClockPlatform : public test::FaultPlatform {
 public:
  // Holds the reading that the next now() call returns. Tests assign it to choose what the "Now"
  // buttons read. At the start it gives the load 1999-12-31 21:30:15.
  LocalDateTime next{1999, 12, 31, 21, 30, 15};
  int reads = 0;
  // Returns the stored reading, then moves only the seconds field on by one, so two readings never
  // look alike. `reads` counts the calls, which lets tests prove that an action read the clock
  // exactly once.
  LocalDateTime now() override {
    ++reads;
    LocalDateTime reading = next;
    ++next.second;
    return reading;
  }
  // These values give the zone that the class comment names. The write tests depend on it: a local
  // 1998-06-07 00:00:00 is expected to land on disk at 05:00:00 UTC.
  TimeZoneInfo timeZone() override { return {300, false}; }
};

// The contrast ratio of two colours, as accessibility guidelines reckon it.
double Contrast(const QColor& a, const QColor& b) {
  // Relative luminance: each channel is linearised from sRGB, then the three are weighted. For
  // white each channel is 1, so the luminance is 1; for black it is 0.
  auto luminance = [](const QColor& c) {
    auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  // The lighter colour goes on top, so the argument order does not matter and the result is at
  // least 1. White on black gives (1 + 0.05) / (0 + 0.05) = 21. The tests require at least 4.5.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Finds a descendant by object name. It uses EXPECT rather than ASSERT, so the failure names the
// missing widget and the test goes on.
template <class T>
T* Child(const QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// The enum values index kRows: Creation is 0, so it maps to "txtCreation". The enum and the array
// must stay in the same order.
const char* const kRows[] = {"txtCreation", "txtAccess", "txtWritten"};
enum { Creation, Access, Written };

// All seven edits in a row share one object name and are told apart by their "index" property. As
// the tests use them, the indexes are 0 year, 1 month, 2 day, 3 hour, 4 minute, 5 second and 6
// milliseconds.
QLineEdit* Field(const QWidget* dialog, int row, int index) {
  for (QLineEdit* field : dialog->findChildren<QLineEdit*>(kRows[row])) {
    if (field->property("index").toInt() == index) return field;
  }
  ADD_FAILURE() << kRows[row] << "(" << index << ") not found";
  return nullptr;
}

// Reads all seven fields of a row, in index order, so tests can compare a whole row in one
// expectation.
QStringList RowTexts(const QWidget* dialog, int row) {
  QStringList texts;
  for (int index = 0; index < 7; ++index) texts.append(Field(dialog, row, index)->text());
  return texts;
}

// Uses setText, which moves no focus, so the checks that run when a field is left never fire.
// InvalidFieldStopsTheWriteAtIt relies on this to plant an empty month. `texts` needs at least
// seven entries.
void SetRow(const QWidget* dialog, int row, const QStringList& texts) {
  for (int index = 0; index < 7; ++index) Field(dialog, row, index)->setText(texts[index]);
}

// Seconds since 1970 of a UTC date.
std::int64_t Utc(int year, int month, int day, int hour, int minute, int second) {
  // The zero-initialised tm is read as UTC by timegm, with no local zone involved, so expected
  // stat times stay fixed wherever the tests run.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return timegm(&t);
}

// Access and written times exactly as stat reports them. The creation row has no field here. The
// defaulted == compares all four numbers, so a nanosecond difference fails.
struct Stamp {
  std::int64_t accessSeconds, accessNanos, writtenSeconds, writtenNanos;
  bool operator==(const Stamp&) const = default;
};

// The failure is only recorded; the zeroed `info` is then returned, so the caller still gets a
// Stamp.
Stamp StatTimes(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return {info.st_atim.tv_sec, info.st_atim.tv_nsec, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// Lets gtest print a Stamp as seconds.nanos in failure messages instead of raw bytes.
void PrintTo(const Stamp& s, std::ostream* os) {
  *os << "access " << s.accessSeconds << "." << s.accessNanos << ", written " << s.writtenSeconds
      << "." << s.writtenNanos;
}

// The members are built in declaration order, so prompter and platform exist before the dialog
// takes them by reference. The constructor writes four files, shows the dialog, waits for it to
// become active, then points the directory list at the temporary folder.
class FileTimeDialogTest : public testing::Test {
 protected:
  FileTimeDialogTest() : dialog(prompter, platform) {
    CaptureTimeZone(platform);
    // Mixed letter case and a name with no extension let the mask tests show that "*.log" also
    // takes B.LOG.
    for (const char* name : {"a.txt", "B.LOG", "c.log", "README"}) dir.write(name, "x");
    dialog.showDialog();
    // Focus, and so the checks run when a field is left, only works in an active window. Later
    // focus waits would time out without this.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_TRUE(
        Child<DirectoryList>(&dialog, "dirDir1")->setPath(QString::fromStdString(dir.path())));
  }

  QListView* files() { return Child<QListView>(&dialog, "filFiles"); }
  QLabel* count() { return Child<QLabel>(&dialog, "lblNumberofFilesSelected"); }
  QCheckBox* extendedSwitch() { return Child<QCheckBox>(&dialog, "chkShowExtendedTimes"); }
  void click(const char* button) {
    QTest::mouseClick(Child<QPushButton>(&dialog, button), Qt::LeftButton);
  }

  // Display texts of column 0 in model order, which is the order chosenFiles() also reports.
  QStringList listed() {
    QStringList names;
    for (int row = 0; row < files()->model()->rowCount(); ++row) {
      names.append(files()->model()->index(row, 0).data().toString());
    }
    return names;
  }

  // Clicks the centre of the row's rectangle on the viewport, because the view receives mouse
  // input there. A missing name fails the helper with ASSERT, which returns only from the helper.
  void clickFile(const QString& name) {
    const int row = static_cast<int>(listed().indexOf(name));
    ASSERT_GE(row, 0) << name.toStdString();
    const QRect place = files()->visualRect(files()->model()->index(row, 0));
    QTest::mouseClick(files()->viewport(), Qt::LeftButton, {}, place.center());
  }

  // Leaves `field` with Tab after typing `text` into it.
  void typeAndLeave(QLineEdit* field, const QString& text) {
    // Focus can arrive after an event round, so the wait keeps the keystrokes from going to
    // another widget.
    field->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    // Select-all and Delete clear the field first, so an empty `text` really leaves it empty. Tab
    // then leaves the field, which triggers its check.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
  }

  // The written row holds a leap day, 1996-02-29 23:59:58. Five hours on, that becomes 1996-03-01
  // 04:59:58 UTC, as the write tests expect. The access row at midnight becomes 05:00:00 UTC.
  void setTimes() {
    SetRow(&dialog, Creation, {"1997", "3", "4", "5", "6", "7", "000"});
    SetRow(&dialog, Access, {"1998", "6", "7", "0", "0", "0", "000"});
    SetRow(&dialog, Written, {"1996", "2", "29", "23", "59", "58", "000"});
  }

  // Keep this order: the dialog is last, so it is built after, and destroyed before, the prompter
  // and the platform it uses.
  ScriptedPrompter prompter;
  ClockPlatform platform;
  TempDir dir;
  FileTimeDialog dialog;
};

TEST_F(FileTimeDialogTest, LoadsFromOneClockReading) {
  EXPECT_EQ(dialog.objectName(), "frmChangeTime");
  EXPECT_EQ(dialog.windowTitle(), "Change Filetimes");
  // One reading fills both the creation and the written row. Had there been two readings, the
  // written seconds would read 16, not 15.
  EXPECT_EQ(platform.reads, 1);
  EXPECT_EQ(RowTexts(&dialog, Creation),
            QStringList({"1999", "12", "31", "21", "30", "15", "000"}));
  // The access row gets only the date; its time of day shows 0 0 0 while extended times are off.
  EXPECT_EQ(RowTexts(&dialog, Access), QStringList({"1999", "12", "31", "0", "0", "0", "000"}));
  EXPECT_EQ(RowTexts(&dialog, Written), QStringList({"1999", "12", "31", "21", "30", "15", "000"}));
  EXPECT_FALSE(extendedSwitch()->isChecked());
  EXPECT_EQ(extendedSwitch()->text(), "Use E&xtended Filetime information");
  // The written row's seconds field carries the cyan tint described by the cyan note.
  EXPECT_EQ(Field(&dialog, Written, 5)->palette().color(QPalette::Base),
            Tint(dialog.palette(), QColor(0, 255, 255)));
  EXPECT_TRUE(Child<QLabel>(&dialog, "lblCyanNote")->isVisible());
  EXPECT_TRUE(Child<QLabel>(&dialog, "lblCreationNote")->isVisible());
  EXPECT_TRUE(Child<QLabel>(&dialog, "lblCreationNote")->text().contains("creation time"));

  // Timer1 drives the blinking of the count label and runs while no file is chosen.
  auto* timer = Child<QTimer>(&dialog, "Timer1");
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), 1000);
  EXPECT_EQ(count()->text(), "Please select file(s)");

  // Showing it again neither reads the clock nor refills the fields.
  Field(&dialog, Creation, 0)->setText("2001");
  // Cancel hides the dialog. The test then shows it again: `reads` staying at 1 and "2001"
  // surviving prove that showing again neither reads the clock nor refills the fields.
  click("cmdCancel");
  EXPECT_FALSE(dialog.isVisible());
  dialog.showDialog();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(platform.reads, 1);
  EXPECT_EQ(Field(&dialog, Creation, 0)->text(), "2001");
}

TEST_F(FileTimeDialogTest, ExtendedSwitchEnablesAndResetsTheExtendedFields) {
  // The fields that extended times govern: the milliseconds of every row plus the access row's
  // time of day.
  const std::vector<QLineEdit*> extendedFields{
      Field(&dialog, Creation, 6), Field(&dialog, Access, 3), Field(&dialog, Access, 4),
      Field(&dialog, Access, 5),   Field(&dialog, Access, 6), Field(&dialog, Written, 6)};
  auto* yellowNote = Child<QLabel>(&dialog, "lblYellowNote");
  for (QLineEdit* field : extendedFields) {
    EXPECT_FALSE(field->isEnabled());
    // Off, these fields take the window colour, yet their disabled text must still reach a
    // contrast of 4.5.
    EXPECT_EQ(field->palette().color(QPalette::Base), dialog.palette().color(QPalette::Window));
    // Greyed, but legible.
    const QPalette shown = field->palette();
    EXPECT_GE(Contrast(shown.color(QPalette::Disabled, QPalette::Base),
                       shown.color(QPalette::Disabled, QPalette::Text)),
              4.5);
  }
  EXPECT_FALSE(yellowNote->isVisible());
  EXPECT_TRUE(Field(&dialog, Creation, 3)->isEnabled());

  // After the click, each extended field is enabled and tinted yellow.
  QTest::mouseClick(extendedSwitch(), Qt::LeftButton);
  for (QLineEdit* field : extendedFields) {
    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->palette().color(QPalette::Base), Tint(dialog.palette(), QColor(255, 255, 0)));
  }
  EXPECT_TRUE(yellowNote->isVisible());
  EXPECT_EQ(yellowNote->text(), "Milliseconds are written exactly as typed, with the time of day.");
  // The "0" texts of the access row's time of day stay.
  EXPECT_EQ(RowTexts(&dialog, Access).mid(3), QStringList({"0", "0", "0", "000"}));

  // Every extended field is set to "7" before switching off. The reset brings back "000" for
  // milliseconds and "0" for the access time of day, while the creation row keeps its 21:30:15.
  for (QLineEdit* field : extendedFields) field->setText("7");
  QTest::mouseClick(extendedSwitch(), Qt::LeftButton);
  EXPECT_EQ(RowTexts(&dialog, Creation),
            QStringList({"1999", "12", "31", "21", "30", "15", "000"}));
  EXPECT_EQ(RowTexts(&dialog, Access).mid(3), QStringList({"0", "0", "0", "000"}));
  EXPECT_EQ(Field(&dialog, Written, 6)->text(), "000");
  for (QLineEdit* field : extendedFields) EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(yellowNote->isVisible());
}

// `rows` is indexed by the Creation/Access/Written values.
struct NowCase {
  std::string name;
  const char* button;
  bool extended;
  std::vector<QStringList> rows;  // creation, access, written afterwards
};

class NowButtons : public FileTimeDialogTest, public testing::WithParamInterface<NowCase> {};

TEST_P(NowButtons, FillFromOneReading) {
  const NowCase& c = GetParam();
  // The switch is flipped before the old values go in, so turning it on cannot disturb them.
  if (c.extended) QTest::mouseClick(extendedSwitch(), Qt::LeftButton);
  const QStringList old{"1985", "5", "5", "5", "5", "5", "555"};
  for (int row : {Creation, Access, Written}) SetRow(&dialog, row, old);
  // With `next` set here, the click reads 2004-07-08 09:10:11. A single reading serves every row
  // that cmdAllNow fills.
  platform.next = {2004, 7, 8, 9, 10, 11};
  click(c.button);
  // `reads` is 2, not 4, even for cmdAllNow.
  EXPECT_EQ(platform.reads, 2);  // the load's reading and this one
  for (int row : {Creation, Access, Written}) {
    EXPECT_EQ(RowTexts(&dialog, row), c.rows[row]) << kRows[row];
  }
}

// Must match `old` in the test body. In each case the filled rows end with "000" milliseconds.
const QStringList kOld{"1985", "5", "5", "5", "5", "5", "555"};
const QStringList kNowFull{"2004", "7", "8", "9", "10", "11", "000"};
// A plain "Now" on the access row gives the date with a 0:0:0 time.
const QStringList kNowDate{"2004", "7", "8", "0", "0", "0", "000"};

INSTANTIATE_TEST_SUITE_P(
    Rows, NowButtons,
    testing::Values(NowCase{"Creation", "cmdCreationNow", false, {kNowFull, kOld, kOld}},
                    NowCase{"Written", "cmdWrittenNow", true, {kOld, kOld, kNowFull}},
                    NowCase{"AccessPlain", "cmdAccessNow", false, {kOld, kNowDate, kOld}},
                    NowCase{"AccessExtended", "cmdAccessNow", true, {kOld, kNowFull, kOld}},
                    NowCase{"AllPlain", "cmdAllNow", false, {kNowFull, kNowDate, kNowFull}},
                    NowCase{"AllExtended", "cmdAllNow", true, {kNowFull, kNowFull, kNowFull}}),
    CaseName<NowCase>);

struct CopyCase {
  std::string name;
  const char* button;
  bool extended;
  std::vector<QStringList> rows;  // creation, access, written afterwards
};

class CopyButtons : public FileTimeDialogTest, public testing::WithParamInterface<CopyCase> {};

// Each row has its own digits (1s, 2s, 3s), so the expected rows show which fields came from which
// source: milliseconds 101, 202 and 303 give away their row.
const QStringList kC{"1991", "1", "11", "1", "11", "21", "101"};
const QStringList kA{"1992", "2", "12", "2", "12", "22", "202"};
const QStringList kW{"1993", "3", "13", "3", "13", "23", "303"};

TEST_P(CopyButtons, CopyTheSourceRowIntoTheOthers) {
  const CopyCase& c = GetParam();
  if (c.extended) QTest::mouseClick(extendedSwitch(), Qt::LeftButton);
  SetRow(&dialog, Creation, kC);
  SetRow(&dialog, Access, kA);
  SetRow(&dialog, Written, kW);
  click(c.button);
  for (int row : {Creation, Access, Written}) {
    EXPECT_EQ(RowTexts(&dialog, row), c.rows[row]) << kRows[row];
  }
}

// Plain copies move only the fields that are not extended. The access row takes just the date,
// because its time is extended. The creation and written rows take the date and time but keep
// their own milliseconds. Extended copies move the whole row.
INSTANTIATE_TEST_SUITE_P(
    Sources, CopyButtons,
    testing::Values(CopyCase{"CreationPlain",
                             "cmdCreationforAll",
                             false,
                             {kC,
                              {"1991", "1", "11", "2", "12", "22", "202"},
                              {"1991", "1", "11", "1", "11", "21", "303"}}},
                    CopyCase{"CreationExtended", "cmdCreationforAll", true, {kC, kC, kC}},
                    CopyCase{"AccessPlain",
                             "cmdUseAccessforAll",
                             false,
                             {{"1992", "2", "12", "2", "12", "22", "101"},
                              kA,
                              {"1992", "2", "12", "2", "12", "22", "303"}}},
                    CopyCase{"AccessExtended", "cmdUseAccessforAll", true, {kA, kA, kA}},
                    CopyCase{"WrittenPlain",
                             "cmdUseWrittenforAll",
                             false,
                             {{"1993", "3", "13", "3", "13", "23", "101"},
                              {"1993", "3", "13", "2", "12", "22", "202"},
                              kW}},
                    CopyCase{"WrittenExtended", "cmdUseWrittenforAll", true, {kW, kW, kW}}),
    CaseName<CopyCase>);

struct LeaveCase {
  std::string name;
  int row;
  int index;
  QString text;
  QStringList boxes;  // texts of the message boxes shown
  int beeps;
  // True when the check failed: the field keeps its text, selected, and gets the focus back.
  bool failed;  // the field kept its text, selected, and got the focus back
};

class LeavingAField : public FileTimeDialogTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingAField, ChecksIt) {
  const LeaveCase& c = GetParam();
  // setText runs no check. It makes the access row April, so day 31 fails there while 30 passes.
  Field(&dialog, Access, 1)->setText("4");  // April in the access row
  QLineEdit* field = Field(&dialog, c.row, c.index);
  typeAndLeave(field, c.text);
  QStringList shown;
  // Each box must be titled "Error" and offer only OK. The texts are gathered in order for one
  // comparison.
  for (const auto& box : prompter.boxes) {
    EXPECT_EQ(box.title, "Error");
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    shown.append(box.text);
  }
  EXPECT_EQ(shown, c.boxes);
  EXPECT_EQ(prompter.beeps, c.beeps);
  EXPECT_EQ(field->text(), c.text);
  // After a pass, Tab moved the focus away; after a failure, the field holds it. The selection may
  // appear a little later, hence the wait.
  EXPECT_EQ(field->hasFocus(), c.failed);
  if (c.failed) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->selectedText() == c.text; }));
  }
}

// The lines of each box are separated by a blank line made with \r\n pairs.
const QString kYearMessage = "Invalid Year.\r\n\r\nYear must be between 1980 and 2099.";
const QString kDayMessage =
    "Invalid day for the month you have selected.\r\n\r\nEnter a valid day.";
const QString kMonthMessage = "Invalid Month.\r\n\r\nMonth must be a whole number from 1 to 12.";
const QString kHourMessage = "Invalid Hour.\r\n\r\nHour must be a whole number from 0 to 23.";
const QString kSecondMessage = "Invalid Second.\r\n\r\nSecond must be a whole number from 0 to 59.";

// Year and day errors show their box without a beep. Month, hour and second errors also beep once.
// An empty month counts as invalid, just as an empty year does.
INSTANTIATE_TEST_SUITE_P(
    Fields, LeavingAField,
    testing::Values(LeaveCase{"EmptyYear", Creation, 0, "", {kYearMessage}, 0, true},
                    LeaveCase{"YearBefore1980", Written, 0, "1979", {kYearMessage}, 0, true},
                    LeaveCase{"Day31OfApril", Access, 2, "31", {kDayMessage}, 0, true},
                    LeaveCase{"Day30OfApril", Access, 2, "30", {}, 0, false},
                    LeaveCase{"Hour24", Creation, 3, "24", {kHourMessage}, 1, true},
                    LeaveCase{"Month13", Written, 1, "13", {kMonthMessage}, 1, true},
                    LeaveCase{"EmptyMonth", Written, 1, "", {kMonthMessage}, 1, true},
                    LeaveCase{"Second60", Creation, 5, "60", {kSecondMessage}, 1, true},
                    LeaveCase{"ValidMinute", Creation, 4, "59", {}, 0, false}),
    CaseName<LeaveCase>);

TEST_F(FileTimeDialogTest, MonthThatShortensTheDaySendsTheUserToTheDay) {
  // Setting day 31 first means that typing month 6 makes the day invalid. The box names the day,
  // the month keeps "6", and the focus moves to the day field.
  Field(&dialog, Creation, 2)->setText("31");
  typeAndLeave(Field(&dialog, Creation, 1), "6");
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, kDayMessage);
  EXPECT_EQ(Field(&dialog, Creation, 1)->text(), "6");
  EXPECT_EQ(Field(&dialog, Creation, 2)->text(), "31");
  EXPECT_TRUE(Field(&dialog, Creation, 2)->hasFocus());
}

TEST_F(FileTimeDialogTest, CountLabelFollowsTheChoice) {
  EXPECT_EQ(listed(), QStringList({"a.txt", "B.LOG", "c.log", "README"}));
  EXPECT_EQ(count()->text(), "Please select file(s)");
  EXPECT_EQ(count()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_TRUE(count()->font().bold());
  // Nothing is chosen, so the red label blinks. The wait, up to 3000 ms, catches its hidden phase.
  EXPECT_TRUE(QTest::qWaitFor([&] { return count()->isHidden(); }, 3000));  // it blinks

  clickFile("c.log");
  // chosenFiles follows the listing order, not the click order: clicking c.log and then a.txt
  // gives {"a.txt", "c.log"}.
  EXPECT_EQ(dialog.chosenFiles(), QStringList({"c.log"}));
  // Once a file is chosen, the label turns black, stays shown and the blink timer stops. The text
  // is singular for one file and plural from two on.
  EXPECT_EQ(count()->text(), "1 file selected.");
  EXPECT_TRUE(count()->isVisible());
  EXPECT_EQ(count()->palette().color(QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_TRUE(count()->font().bold());
  EXPECT_FALSE(Child<QTimer>(&dialog, "Timer1")->isActive());

  clickFile("a.txt");
  EXPECT_EQ(dialog.chosenFiles(), QStringList({"a.txt", "c.log"}));
  EXPECT_EQ(count()->text(), "2 files selected.");
  clickFile("c.log");  // a click toggles
  EXPECT_EQ(dialog.chosenFiles(), QStringList({"a.txt"}));

  click("cmdSelectAll");
  EXPECT_EQ(dialog.chosenFiles(), listed());
  EXPECT_EQ(count()->text(), "4 files selected.");
  // Deselecting everything brings back the prompt and restarts the blink timer.
  click("cmdDeselectAll");
  EXPECT_TRUE(dialog.chosenFiles().isEmpty());
  EXPECT_TRUE(files()->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(count()->text(), "Please select file(s)");
  EXPECT_TRUE(Child<QTimer>(&dialog, "Timer1")->isActive());
}

TEST_F(FileTimeDialogTest, MaskAndDirectoryChangesForgetTheChoice) {
  click("cmdSelectAll");
  auto* mask = Child<QLineEdit>(&dialog, "txtFileMask");
  EXPECT_EQ(mask->text(), "*.*");
  // The mask is applied when the field is left. The new listing drops the earlier select-all
  // choice.
  typeAndLeave(mask, "*.log");
  EXPECT_EQ(listed(), QStringList({"B.LOG", "c.log"}));  // any letter case
  EXPECT_TRUE(dialog.chosenFiles().isEmpty());
  EXPECT_EQ(count()->text(), "Please select file(s)");
  EXPECT_TRUE(Child<QPushButton>(&dialog, "cmdSelectAll")->isEnabled());

  clickFile("c.log");
  // `empty` lives to the end of the test. Pointing at it leaves nothing to list, so both select
  // buttons are disabled.
  TempDir empty;
  ASSERT_TRUE(
      Child<DirectoryList>(&dialog, "dirDir1")->setPath(QString::fromStdString(empty.path())));
  EXPECT_TRUE(dialog.chosenFiles().isEmpty());
  EXPECT_TRUE(listed().isEmpty());
  EXPECT_FALSE(Child<QPushButton>(&dialog, "cmdSelectAll")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(&dialog, "cmdDeselectAll")->isEnabled());
}

TEST_F(FileTimeDialogTest, ChoosingADriveForgetsTheChoice) {
  clickFile("a.txt");
  auto* drives = Child<QComboBox>(&dialog, "drvDrive1");
  ASSERT_EQ(drives->itemText(0), "/");
  // The signal is emitted by hand because activated, unlike a change of current index, stands for
  // a user's pick, and that pick is what moves the directory list.
  emit drives->activated(0);  // as when the user picks "/"
  EXPECT_EQ(Child<DirectoryList>(&dialog, "dirDir1")->path(), "/");
  EXPECT_TRUE(dialog.chosenFiles().isEmpty());
  EXPECT_TRUE(files()->selectionModel()->selectedRows().isEmpty());
  EXPECT_EQ(count()->text(), "Please select file(s)");
}

TEST_F(FileTimeDialogTest, NoFileChosenWritesNothing) {
  // With nothing chosen, only the exclamation box appears.
  click("cmdWriteFileTimes");
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Error");
  EXPECT_EQ(prompter.boxes[0].text, "No files selected.");
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Exclamation);
}

TEST_F(FileTimeDialogTest, OneFileIsWrittenWithoutAQuestion) {
  // c.log is recorded first, to show that writing touches only the chosen file.
  const Stamp untouched = StatTimes(dir.file("c.log"));
  clickFile("a.txt");
  setTimes();
  click("cmdWriteFileTimes");

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Done");
  EXPECT_EQ(prompter.boxes[0].text, "Filetimes successfully changed.");
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Information);
  // Five hours west: local times move five hours on; the access row's time
  // of day is 00:00:00 with extended information off.
  EXPECT_EQ(StatTimes(dir.file("a.txt")),
            (Stamp{Utc(1998, 6, 7, 5, 0, 0), 0, Utc(1996, 3, 1, 4, 59, 58), 0}));
  // Only a.txt is chosen, so no multiple-files question comes before the single Done box.
  EXPECT_EQ(StatTimes(dir.file("c.log")), untouched);
}

TEST_F(FileTimeDialogTest, TwoFilesAreWrittenAfterTheQuestion) {
  // Extended times must be on here; otherwise the access time 12:13:14 and the milliseconds would
  // not be written.
  QTest::mouseClick(extendedSwitch(), Qt::LeftButton);
  clickFile("a.txt");
  clickFile("README");
  setTimes();
  SetRow(&dialog, Access, {"1998", "6", "7", "12", "13", "14", "5"});
  Field(&dialog, Written, 6)->setText("250");
  // No answer is scripted, and the test expects the question to be followed by the write and its
  // success box.
  click("cmdWriteFileTimes");

  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[0].title, "Warning");
  EXPECT_EQ(prompter.boxes[0].text, "You have selected multiple files.\r\n\r\nOK to continue?");
  EXPECT_EQ(prompter.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter.boxes[0].buttons, MessageButtons::OkCancel);
  EXPECT_EQ(prompter.boxes[1].text, "Filetimes successfully changed.");
  // Milliseconds are taken exactly as typed: "5" means 5 ms, or 5000000 ns, and "250" means
  // 250000000 ns. The access time, 12:13:14 local, is 17:13:14 UTC.
  const Stamp written{Utc(1998, 6, 7, 17, 13, 14), 5000000, Utc(1996, 3, 1, 4, 59, 58), 250000000};
  EXPECT_EQ(StatTimes(dir.file("a.txt")), written);
  EXPECT_EQ(StatTimes(dir.file("README")), written);
}

TEST_F(FileTimeDialogTest, CancelAtTheQuestionWritesNothing) {
  click("cmdSelectAll");
  const Stamp before = StatTimes(dir.file("a.txt"));
  setTimes();
  // The scripted Cancel answers the multiple-files question.
  prompter.answers.push_back(MessageAnswer::Cancel);
  click("cmdWriteFileTimes");

  ASSERT_EQ(prompter.boxes.size(), 2u);
  EXPECT_EQ(prompter.boxes[1].title, "Note");
  EXPECT_EQ(prompter.boxes[1].text, "Filetimes NOT changed.");
  EXPECT_EQ(prompter.boxes[1].icon, MessageIcon::Exclamation);
  EXPECT_EQ(StatTimes(dir.file("a.txt")), before);
  // Zero SetTimes calls show that nothing was even attempted, not merely that the times came out
  // unchanged.
  EXPECT_EQ(platform.calls(test::FaultPlatform::Op::SetTimes), 0);
}

// Root may write anywhere: the read-only attribute alone must refuse the file.
TEST_F(FileTimeDialogTest, ReadOnlyFileCountsAsAnError) {
  // Mode 0444 sets the read-only state that the dialog has to honour itself.
  ASSERT_EQ(::chmod(dir.file("B.LOG").c_str(), 0444), 0);
  const Stamp before = StatTimes(dir.file("B.LOG"));
  clickFile("a.txt");
  clickFile("B.LOG");
  setTimes();
  click("cmdWriteFileTimes");

  // The boxes are the multiple-files question, the critical box naming B.LOG and the error count.
  // a.txt is still written, so one refused file does not stop the others.
  ASSERT_EQ(prompter.boxes.size(), 3u);
  EXPECT_EQ(prompter.boxes[1].title, "Warning");
  EXPECT_EQ(prompter.boxes[1].icon, MessageIcon::Critical);
  EXPECT_EQ(prompter.boxes[1].text,
            QString::fromStdString("Could not open file " + dir.file("B.LOG") +
                                   " to change filetimes.\r\n\r\nMake sure the file is not "
                                   "marked as read only."));
  EXPECT_EQ(prompter.boxes[2].title, "Done");
  EXPECT_EQ(prompter.boxes[2].icon, MessageIcon::Information);
  // The count text begins with a space before the number.
  EXPECT_EQ(prompter.boxes[2].text, " 1 error(s) encountered attempting to change Filetimes.");
  EXPECT_EQ(StatTimes(dir.file("B.LOG")), before);
  EXPECT_EQ(StatTimes(dir.file("a.txt")).writtenSeconds, Utc(1996, 3, 1, 4, 59, 58));
}

// A field that fails its check is not written past: "Write Filetimes" stops
// at it with its message and writes nothing.
TEST_F(FileTimeDialogTest, InvalidFieldStopsTheWriteAtIt) {
  clickFile("a.txt");
  setTimes();
  const Stamp before = StatTimes(dir.file("a.txt"));
  // A setText leaves the invalid empty month without a box, so the only box comes from the write.
  Field(&dialog, Written, 1)->setText("");  // as a failed check once left it
  click("cmdWriteFileTimes");

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, kMonthMessage);
  EXPECT_TRUE(Field(&dialog, Written, 1)->hasFocus());
  EXPECT_EQ(platform.calls(test::FaultPlatform::Op::SetTimes), 0);
  EXPECT_EQ(StatTimes(dir.file("a.txt")), before);
}

// The system not taking the times is a failure, not a success.
TEST_F(FileTimeDialogTest, TimesTheSystemDidNotSetAreAnError) {
  clickFile("a.txt");
  setTimes();
  const Stamp before = StatTimes(dir.file("a.txt"));
  // The platform makes the time change fail with EPERM. Unlike a read-only file, this gives no
  // per-file box, only the count in the Done box.
  platform.failOn(test::FaultPlatform::Op::SetTimes, EPERM);
  click("cmdWriteFileTimes");

  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].title, "Done");
  EXPECT_EQ(prompter.boxes[0].text, " 1 error(s) encountered attempting to change Filetimes.");
  EXPECT_EQ(StatTimes(dir.file("a.txt")), before);
}

// Under a dark theme every field, marked, greyed or plain, stays legible.
TEST(FileTimeDialogTheme, DarkThemeKeepsEveryFieldLegible) {
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  // Light text on dark bases. A tint chosen for a light theme would fail the contrast check
  // against this text.
  for (auto [role, colour] : {std::pair{QPalette::Window, QColor(45, 45, 45)},
                              {QPalette::WindowText, QColor(230, 230, 230)},
                              {QPalette::Base, QColor(30, 30, 30)},
                              {QPalette::Text, QColor(230, 230, 230)},
                              {QPalette::Button, QColor(55, 55, 55)},
                              {QPalette::ButtonText, QColor(230, 230, 230)}})
    dark.setColor(role, colour);
  // The palette is application-wide and is set before the dialog exists. The inner block destroys
  // the dialog before the old palette comes back. The checks use EXPECT, which never returns
  // early, so the restore always runs.
  QApplication::setPalette(dark);
  {
    ScriptedPrompter prompter;
    ClockPlatform platform;
    FileTimeDialog dialog(prompter, platform);
    dialog.showDialog();
    for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
      const QPalette shown = field->palette();
      // Each field is checked in the colour group it is drawn with: Active when enabled, Disabled
      // otherwise.
      const QPalette::ColorGroup group = field->isEnabled() ? QPalette::Active : QPalette::Disabled;
      EXPECT_GE(Contrast(shown.color(group, QPalette::Base), shown.color(group, QPalette::Text)),
                4.5)
          << field->objectName().toStdString();
    }
  }
  QApplication::setPalette(before);
}

}  // namespace
}  // namespace parlune
