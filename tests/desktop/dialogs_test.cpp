// The small dialogs: the progress dialog's texts, bar and cancel flag; the
// attachment-directory dialog's choice, its error box and its Cancel; the
// drive and directory lists under it; the About box; the help window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <cmath>

#include "core/base/version.h"
#include "support/case_names.h"
#include "desktop/dialogs/about_box.h"
#include "desktop/dialogs/attachment_directory_dialog.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/drive_list.h"
#include "desktop/dialogs/help_window.h"
#include "desktop/progress_dialog.h"
#include "desktop_support/scripted_prompter.h"

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;
using test::ScriptedPrompter;

// Converts a length in twips (1440 per inch) to pixels at the widget's logical horizontal DPI,
// rounding to nearest; at 96 dpi, 6090 twips is 6090*96/1440 = 406 pixels.
int Twips(const QWidget* widget, double twips) {
  return static_cast<int>(std::lround(twips * widget->logicalDpiX() / 1440.0));
}

// Looks a child up by type and object name, recording a non-fatal failure that names it when
// absent; the caller then receives nullptr.
template <class T>
T* Child(const QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// ---- Progress dialog ----

TEST(ProgressDialog, SettersFillTheirControls) {
  ProgressDialog dialog;
  dialog.setCaption("Extracting messages");
  dialog.setStatus("Mailbox IN.MBX\nmessage 3");
  dialog.setNote("Skipping message 2");
  dialog.setPercentText("42%");

  EXPECT_EQ(dialog.objectName(), "frmConversionStatus");
  EXPECT_EQ(dialog.windowTitle(), "Progress");
  EXPECT_EQ(Child<QGroupBox>(&dialog, "fraConversionStatus")->title(), "Extracting messages");
  EXPECT_EQ(Child<QLabel>(&dialog, "lblStatus")->text(), "Mailbox IN.MBX\nmessage 3");
  EXPECT_EQ(Child<QLabel>(&dialog, "lblChecking")->text(), "Skipping message 2");
  auto* percent = Child<QLineEdit>(&dialog, "txtProgressPercent");
  EXPECT_EQ(percent->text(), "42%");
  EXPECT_TRUE(percent->isReadOnly());
  // The dialog's size is given in twips, so the expected pixels follow the display's DPI.
  EXPECT_EQ(dialog.size(), QSize(Twips(&dialog, 6090), Twips(&dialog, 2475)));
}

TEST(ProgressDialog, StartsWithoutTitleAndWithTheBarHidden) {
  ProgressDialog dialog;
  dialog.show();
  EXPECT_TRUE(Child<QGroupBox>(&dialog, "fraConversionStatus")->title().isEmpty());
  // The fill shows only once a fraction has been set, and hideBar hides it again.
  auto* fill = Child<QWidget>(&dialog, "picFill");
  EXPECT_FALSE(fill->isVisible());
  dialog.setFraction(0.25);
  EXPECT_TRUE(fill->isVisible());
  dialog.hideBar();
  EXPECT_FALSE(fill->isVisible());
}

// One fill case: the fraction passed to setFraction, the fill width expected in twips, and whether
// the fill's right edge reaches its parent's width or beyond.
struct FillCase {
  std::string name;
  double fraction;
  int widthTwips;
  bool runsPastTheBox;
};

class ProgressFill : public testing::TestWithParam<FillCase> {};

TEST_P(ProgressFill, BarIsPlacedAndCutOffByTheBox) {
  const FillCase& c = GetParam();
  ProgressDialog dialog;
  dialog.show();
  dialog.setFraction(c.fraction);
  auto* fill = Child<QWidget>(&dialog, "picFill");
  EXPECT_TRUE(fill->isVisible());
  // Expected widths grow by 2820 twips per whole fraction (0.5 gives 1410, 1.5 gives 4230), so the
  // fill itself is not capped at the box; it starts 30 twips left of the box's edge.
  EXPECT_EQ(fill->geometry(),
            QRect(Twips(&dialog, -30), 0, Twips(&dialog, c.widthTwips), Twips(&dialog, 195)));
  // The fill sits inside the grey box, which clips whatever runs past it.
  auto* box = Child<QWidget>(&dialog, "picProgressBox");
  EXPECT_TRUE(box->isAncestorOf(fill));
  // In Qt, geometry().right() is x + width - 1, so this is true once the fill touches or passes
  // the parent's right edge.
  EXPECT_EQ(fill->geometry().right() >= fill->parentWidget()->width(), c.runsPastTheBox);
  // However wide the fill is, the part actually visible is no wider than the box, because the box
  // clips its child.
  EXPECT_LE(fill->visibleRegion().boundingRect().width(), box->width());
}

INSTANTIATE_TEST_SUITE_P(Fractions, ProgressFill,
                         testing::Values(FillCase{"Empty", 0.0, 0, false},
                                         FillCase{"Half", 0.5, 1410, false},
                                         FillCase{"Full", 1.0, 2820, true},
                                         FillCase{"PastTheEnd", 1.5, 4230, true}),
                         CaseName<FillCase>);

TEST(ProgressDialog, NonsenseFractionsKeepTheBarInBounds) {
  ProgressDialog dialog;
  auto* fill = Child<QWidget>(&dialog, "picFill");
  // Negative, NaN and huge fractions must still give a width between 0 and QWIDGETSIZE_MAX; the
  // dialog is not shown here, so only the width is checked.
  for (double f : {-2.0, std::nan(""), 1e300}) {
    dialog.setFraction(f);
    EXPECT_GE(fill->width(), 0) << f;
    EXPECT_LE(fill->width(), QWIDGETSIZE_MAX) << f;
  }
}

TEST(ProgressDialog, CancelOnlyRaisesTheFlag) {
  ProgressDialog dialog;
  dialog.show();
  auto* cancel = Child<QPushButton>(&dialog, "cmdCancel");
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_FALSE(dialog.cancelRequested());

  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(dialog.cancelRequested());
  QTest::mouseClick(cancel, Qt::LeftButton);  // twice is the same as once
  EXPECT_TRUE(dialog.cancelRequested());
  EXPECT_TRUE(dialog.isVisible());  // the run hides it, not Cancel

  // clearCancel lowers the flag so a following run starts uncancelled, and Cancel can raise it
  // again afterwards.
  dialog.clearCancel();
  EXPECT_FALSE(dialog.cancelRequested());
  QTest::mouseClick(cancel, Qt::LeftButton);
  EXPECT_TRUE(dialog.cancelRequested());
}

TEST(ProgressDialog, EscapeDoesNotHideItDuringARun) {
  ProgressDialog dialog;
  dialog.show();
  // Escape would normally reject and hide a dialog; here it must neither hide it nor raise the
  // cancel flag.
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.cancelRequested());
}

TEST(ProgressDialog, ArrowPointerWhileCancelHasTheFocus) {
  ProgressDialog dialog;
  dialog.show();
  dialog.activateWindow();
  // Focus settles only once the window is active, so both waits come before the cursor check;
  // qWaitFor keeps processing events until the condition holds or it times out.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  auto* cancel = Child<QPushButton>(&dialog, "cmdCancel");
  cancel->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return cancel->hasFocus(); }));
  // WA_SetCursor shows that a cursor was set explicitly on the dialog, and that cursor must be the
  // arrow while Cancel has the focus.
  EXPECT_TRUE(dialog.testAttribute(Qt::WA_SetCursor));
  EXPECT_EQ(dialog.cursor().shape(), Qt::ArrowCursor);
}

// ---- Attachment-directory dialog ----

constexpr const char* kMustSpecify =
    "You must specify an attachment directory\r\n"
    "or click Cancel to use the one specified in messages.";

// Fixture that makes a temporary directory holding one subdirectory "moved", shows the dialog, and
// counts directoryChosen and choiceCancelled emissions; the ScriptedPrompter records beeps and
// message boxes so error boxes can be checked without blocking.
class AttachmentDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    ASSERT_TRUE(QDir(temp_.path()).mkdir("moved"));
    // canonicalPath resolves symbolic links in the temporary path, so the strings compared later
    // match the paths the list reports.
    base_ = QDir::cleanPath(QDir(temp_.path()).canonicalPath());
    moved_ = base_ + "/moved";
    dialog_.showDialog();
  }

  QString field() const { return Child<QLineEdit>(&dialog_, "txtAttachmentDirectory")->text(); }
  DirectoryList* list() const { return Child<DirectoryList>(&dialog_, "dirAttachmentdirectory"); }
  DriveList* drives() const { return Child<DriveList>(&dialog_, "drvAttachment"); }
  void click(const char* button) {
    QTest::mouseClick(Child<QPushButton>(&dialog_, button), Qt::LeftButton);
  }
  // The row of `path` in the list, once the file system model has read it.
  QModelIndex rowOf(const QString& path) {
    auto* model = list()->model();
    QModelIndex found;
    (void)QTest::qWaitFor([&] {
      const QModelIndex parent = list()->currentIndex();
      for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data(Qt::DisplayRole).toString() == QFileInfo(path).fileName()) found = index;
      }
      return found.isValid();
    });
    return found;
  }

  QTemporaryDir temp_;
  QString base_;
  QString moved_;
  ScriptedPrompter prompter_;
  // Members are built in declaration order, so the prompter exists before the dialog that takes
  // it, and the dialog before the spies that watch it.
  AttachmentDirectoryDialog dialog_{prompter_};
  QSignalSpy chosen_{&dialog_, &AttachmentDirectoryDialog::directoryChosen};
  QSignalSpy cancelled_{&dialog_, &AttachmentDirectoryDialog::choiceCancelled};
};

TEST_F(AttachmentDialogTest, OpensWithNothingChosen) {
  EXPECT_EQ(dialog_.objectName(), "frmSpecifyAttachmentDirectory");
  EXPECT_EQ(dialog_.windowTitle(), "Specify Directory where Attachments are Stored");
  EXPECT_EQ(dialog_.choice(), "(none selected)");
  EXPECT_EQ(field(), "(none selected)");
  EXPECT_TRUE(Child<QLineEdit>(&dialog_, "txtAttachmentDirectory")->isReadOnly());
  EXPECT_TRUE(
      Child<QLabel>(&dialog_, "lblNote")
          ->text()
          .startsWith(
              "Normally the messages themselves contain the directory and filename of their "
              "attachments.  If you have MOVED"));
}

TEST_F(AttachmentDialogTest, OkWithoutAChoiceComplainsAndStays) {
  click("cmdOK");
  // OK with no choice beeps once and shows a single exclamation box with only an OK button, then
  // leaves the dialog open without emitting directoryChosen.
  EXPECT_EQ(prompter_.beeps, 1);
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].title, "Error");
  EXPECT_EQ(prompter_.boxes[0].text, kMustSpecify);
  EXPECT_EQ(prompter_.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompter_.boxes[0].buttons, MessageButtons::Ok);
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_EQ(chosen_.count(), 0);
}

TEST_F(AttachmentDialogTest, ChosenDirectoryGoesToTheMainWindowOnOk) {
  // Setting the list's path alone fills the field and the choice; OK then emits directoryChosen
  // once with that path and hides the dialog.
  ASSERT_TRUE(list()->setPath(moved_));
  EXPECT_EQ(field(), moved_);
  click("cmdOK");
  EXPECT_TRUE(prompter_.boxes.empty());
  ASSERT_EQ(chosen_.count(), 1);
  EXPECT_EQ(chosen_[0][0].toString(), moved_);
  EXPECT_FALSE(dialog_.isVisible());

  // The choice survives hiding; Cancel on the next opening drops it.
  dialog_.showDialog();
  // Showing the dialog again keeps the earlier choice; only Cancel resets it, emitting
  // choiceCancelled and no second directoryChosen.
  EXPECT_EQ(dialog_.choice(), moved_);
  click("cmdCancel");
  EXPECT_EQ(dialog_.choice(), "(none selected)");
  EXPECT_EQ(cancelled_.count(), 1);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(chosen_.count(), 1);
}

TEST_F(AttachmentDialogTest, SingleClickSelectsAndDoubleClickOpens) {
  ASSERT_TRUE(list()->setPath(base_));
  const QModelIndex row = rowOf(moved_);
  ASSERT_TRUE(row.isValid());
  // The row is scrolled into view so its centre lies on the viewport; the assertion stops the test
  // before clicking anywhere else.
  list()->scrollTo(row);
  const QPoint centre = list()->visualRect(row).center();
  ASSERT_TRUE(list()->viewport()->rect().contains(centre));

  // After one click both the path and the choice stay at base_; only the double click opens
  // "moved" and makes it the choice.
  QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(list()->path(), base_);
  EXPECT_EQ(dialog_.choice(), base_);

  QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(list()->path(), moved_);
  EXPECT_EQ(dialog_.choice(), moved_);
}

TEST_F(AttachmentDialogTest, EnterOpensTheSelectedDirectory) {
  ASSERT_TRUE(list()->setPath(base_));
  const QModelIndex row = rowOf(moved_);
  ASSERT_TRUE(row.isValid());
  list()->setCurrentIndex(row);
  // Return opens the current row as a double click does, so the choice moves to it.
  QTest::keyClick(list(), Qt::Key_Return);
  EXPECT_EQ(dialog_.choice(), moved_);
  EXPECT_TRUE(dialog_.isVisible());  // Enter in the list is not OK
}

TEST_F(AttachmentDialogTest, ClosingThroughTheFrameOrEscapeIsCancel) {
  ASSERT_TRUE(list()->setPath(moved_));
  // Closing through the window frame acts as Cancel: the choice returns to "(none selected)" and
  // choiceCancelled fires once.
  dialog_.close();
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.choice(), "(none selected)");
  EXPECT_EQ(cancelled_.count(), 1);

  // Esc, wherever the focus is in the dialog, is Cancel too.
  dialog_.showDialog();
  ASSERT_TRUE(list()->setPath(base_));
  // Escape goes to the list rather than the dialog, showing that it reaches Cancel from a child
  // widget; the count becomes 2 since this is the second cancellation.
  QTest::keyClick(list(), Qt::Key_Escape);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.choice(), "(none selected)");
  EXPECT_EQ(cancelled_.count(), 2);
}

TEST_F(AttachmentDialogTest, ResetChoiceForgetsTheDirectory) {
  ASSERT_TRUE(list()->setPath(moved_));
  // resetChoice clears the choice without emitting choiceCancelled, unlike Cancel.
  dialog_.resetChoice();
  EXPECT_EQ(dialog_.choice(), "(none selected)");
  EXPECT_EQ(cancelled_.count(), 0);
}

TEST_F(AttachmentDialogTest, PickingADriveOpensItsRoot) {
  ASSERT_TRUE(list()->setPath(moved_));
  EXPECT_EQ(drives()->drive(), DriveList::DriveOf(moved_));
  // The list, the choice and the drive box all move to the picked drive's root.
  emit drives()->activated(0);  // as if the user picked "/"
  EXPECT_EQ(list()->path(), "/");
  EXPECT_EQ(dialog_.choice(), "/");
  EXPECT_EQ(drives()->drive(), "/");
}

TEST_F(AttachmentDialogTest, DriveThatIsNotReadyGoesBackSilently) {
  ASSERT_TRUE(list()->setPath(moved_));
  // base_/gone does not exist, so it cannot be read; End moves the combo box to its last item, the
  // one just added, and everything must return to where it was with no beep or box.
  drives()->addItem(base_ + "/gone");  // a volume that cannot be read
  QTest::keyClick(drives(), Qt::Key_End);
  EXPECT_EQ(list()->path(), moved_);
  EXPECT_EQ(dialog_.choice(), moved_);
  EXPECT_EQ(drives()->drive(), DriveList::DriveOf(moved_));
  EXPECT_TRUE(prompter_.boxes.empty());
  EXPECT_EQ(prompter_.beeps, 0);
}

// ---- Drive and directory lists ----

TEST(DriveList, ListsMountedRootsWithSlashFirst) {
  // Each listed entry must be a mounted volume's root, and "/" comes first and is the current
  // drive at construction.
  DriveList drives;
  ASSERT_GE(drives.count(), 1);
  EXPECT_EQ(drives.itemText(0), "/");
  EXPECT_EQ(drives.drive(), "/");
  QSet<QString> mounted;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
    mounted.insert(volume.rootPath());
  for (int i = 0; i < drives.count(); ++i) {
    EXPECT_TRUE(mounted.contains(drives.itemText(i))) << drives.itemText(i).toStdString();
  }
}

TEST(DriveList, DriveOfIsTheDeepestMountedRootAbove) {
  EXPECT_EQ(DriveList::DriveOf("/"), "/");
  const QString here = QDir::currentPath();
  const QString drive = DriveList::DriveOf(here);
  // The drive of a path is "/", the path itself, or a prefix followed by a slash, and must equal
  // the root QStorageInfo reports for the volume holding it.
  EXPECT_TRUE(drive == "/" || here == drive || here.startsWith(drive + "/"));
  EXPECT_EQ(drive, QStorageInfo(here).rootPath());
}

TEST(DirectoryList, SetPathRefusesWhatIsNotADirectory) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString base = QDir(temp.path()).canonicalPath();
  QFile file(base + "/plain.txt");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  DirectoryList list;
  ASSERT_TRUE(list.setPath(base));
  // The spy starts after the first setPath, so that change is not counted.
  QSignalSpy changed(&list, &DirectoryList::pathChanged);
  // Plain files and missing paths are refused without moving the list or emitting pathChanged.
  EXPECT_FALSE(list.setPath(base + "/plain.txt"));
  EXPECT_FALSE(list.setPath(base + "/missing"));
  EXPECT_EQ(list.path(), base);
  // base/./ names the directory already shown, so setPath succeeds but emits nothing; ".." then
  // moves to the parent and emits once.
  EXPECT_TRUE(list.setPath(base + "/./"));  // the same directory: no change
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(list.setPath(base + "/.."));
  EXPECT_EQ(list.path(), QFileInfo(base).path());
  EXPECT_EQ(changed.count(), 1);
}

// While a run writes, the list stops watching the disk; afterwards it shows
// what changed meanwhile and follows the disk again.
TEST(DirectoryList, FollowsTheDiskAgainAfterNotWatching) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const QString base = QDir(temp.path()).canonicalPath();
  DirectoryList list;
  ASSERT_TRUE(list.setPath(base));
  // The current directory is opened in the tree, so its rows are read.
  const auto subdirectories = [&] { return list.model()->rowCount(list.currentIndex()); };
  // A directory made while watching is off must appear once watching resumes, and a later mkdir
  // must appear too, showing the list follows the disk again.
  list.setWatching(false);
  ASSERT_TRUE(QDir(base).mkdir("during"));
  list.setWatching(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return subdirectories() == 1; }));
  EXPECT_EQ(list.path(), base);
  ASSERT_TRUE(QDir(base).mkdir("after"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return subdirectories() == 2; }));
}

// ---- About box ----

TEST(AboutBox, ShowsTitleVersionAndPictureAndClosesOnOk) {
  QWidget owner;
  owner.show();
  QString title, heading, version, licence;
  bool modal = false, hasMinMax = true;
  QPixmap picture;
  // ShowAboutBox runs the box modally and returns only when it closes, so the inspection is queued
  // with a zero-delay timer to run inside that loop; it copies what it sees into locals, then
  // closes the box through its OK button, or close() if that button is absent.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    title = box->windowTitle();
    modal = box->isModal();
    // hasMinMax starts true, so if no modal box was found this check fails.
    hasMinMax = box->windowFlags().testAnyFlags(Qt::WindowMinimizeButtonHint |
                                                Qt::WindowMaximizeButtonHint);
    if (auto* label = box->findChild<QLabel*>("lblTitle")) heading = label->text();
    if (auto* label = box->findChild<QLabel*>("lblVersion")) version = label->text();
    if (auto* label = box->findChild<QLabel*>("lblLicence")) licence = label->text();
    if (auto* label = box->findChild<QLabel*>("Picture1")) picture = label->pixmap();
    if (auto* ok = box->findChild<QPushButton*>("Command1")) {
      QTest::mouseClick(ok, Qt::LeftButton);
    } else {
      box->close();
    }
  });
  ShowAboutBox(&owner);

  EXPECT_EQ(title, "About the Mailbox utility");
  EXPECT_TRUE(modal);
  EXPECT_FALSE(hasMinMax);
  EXPECT_EQ(heading, "Parlune/HTML Conversion Utility");
  // The version --version tells, not a number of its own.
  EXPECT_EQ(version, QStringLiteral("Version ") + kProgramVersion);
  EXPECT_TRUE(licence.contains("GPL-3.0-or-later")) << licence.toStdString();
  EXPECT_TRUE(licence.contains(kProgramVersion)) << licence.toStdString();
  ASSERT_FALSE(picture.isNull());
  // The picture must be made at the owner's device pixel ratio rather than a fixed one.
  EXPECT_EQ(picture.devicePixelRatio(), owner.devicePixelRatioF());
  // The picture was really drawn, not left transparent.
  const QImage image = picture.toImage();
  int painted = 0;
  // Every second pixel in each direction is sampled, about a quarter of the image; more than a
  // fortieth of all pixels must be non-transparent, so over a tenth of the samples must be
  // painted.
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) painted += qAlpha(image.pixel(x, y)) > 0;
  }
  EXPECT_GT(painted, image.width() * image.height() / 40);
  EXPECT_EQ(owner.findChild<QWidget*>("frmAbout"), nullptr);  // deleted after closing
}

TEST(AboutBox, HeadingIsInTheLargeFont) {
  QWidget owner;
  QFont font;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr) return;
    if (auto* label = box->findChild<QLabel*>("lblTitle")) font = label->font();
    box->close();
  });
  ShowAboutBox(&owner);
  // Only the heading's point size is checked, and the owner need not be shown for that.
  EXPECT_DOUBLE_EQ(font.pointSizeF(), 13.5);
}

// ---- Help window ----

QString HelpSource() {
  // The help document is a compiled-in Qt resource; if it cannot be opened a failure is recorded
  // and the returned text is empty.
  QFile file(":/help/index.html");
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

TEST(HelpWindow, EscapeClosesIt) {
  QWidget owner;
  HelpWindow help(&owner);
  help.showContents();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
  // Escape is sent to the browser inside the window and must still hide the help window.
  QTest::keyClick(Child<QTextBrowser>(&help, "brwHelp"), Qt::Key_Escape);
  EXPECT_FALSE(help.isVisible());
}

TEST(HelpWindow, ShowsTheDocumentAtItsContents) {
  QWidget owner;
  HelpWindow help(&owner);
  help.showContents();
  EXPECT_TRUE(help.isVisible());
  auto* browser = Child<QTextBrowser>(&help, "brwHelp");
  const QString text = browser->toPlainText();
  // The lower bound on length checks that the whole document loaded rather than a fragment or an
  // empty page.
  EXPECT_GT(text.size(), 20000);
  EXPECT_TRUE(text.contains("Contents"));
  EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
}

TEST(HelpWindow, EveryContentsLinkHasItsSection) {
  const QString html = HelpSource();
  QSet<QString> targets;
  // Targets come from both id and name attributes; each in-page href "#..." must match one, and
  // there must be at least ten such links.
  static const QRegularExpression idPattern("(?:id|name)=\"([^\"]+)\"");
  for (const auto& match : idPattern.globalMatch(html)) targets.insert(match.captured(1));
  static const QRegularExpression linkPattern("href=\"#([^\"]+)\"");
  int links = 0;
  for (const auto& match : linkPattern.globalMatch(html)) {
    ++links;
    EXPECT_TRUE(targets.contains(match.captured(1))) << match.captured(1).toStdString();
  }
  EXPECT_GE(links, 10);
}

TEST(HelpWindow, DescribesEveryMenuCommand) {
  const QString html = HelpSource();
  for (const char* command :
       {"Extract Messages", "Examine Status...", "Copy Attachments", "Attachment Directory...",
        "Change File times...", "Exit", "Options...", "Save Settings on Exit", "Show Tool Tips",
        "Help...", "About...", "Make New Directory", "parlune-extract"}) {
    // A plain substring check over the source: each menu command's text appears somewhere in the
    // document.
    EXPECT_TRUE(html.contains(command)) << command;
  }
}

TEST(HelpWindow, ContentsLinksLeadToTheirSectionsAndShowContentsComesBack) {
  QWidget owner;
  HelpWindow help(&owner);
  // A small fixed size makes the document taller than the viewport, so jumping to a section moves
  // the scroll bar.
  help.resize(500, 400);
  help.showContents();
  auto* browser = Child<QTextBrowser>(&help, "brwHelp");
  QScrollBar* scroll = browser->verticalScrollBar();
  ASSERT_EQ(scroll->value(), 0);

  browser->setSource(QUrl("#file-times"));  // what a click on the contents entry does
  const int fileTimes = scroll->value();
  EXPECT_GT(fileTimes, 0);
  browser->setSource(QUrl("#cli"));
  EXPECT_GT(scroll->value(), fileTimes);  // a later section lies further down

  help.showContents();
  EXPECT_EQ(scroll->value(), 0);
  // RemoveFragment strips the anchor left by the jumps, so showContents must return both to the
  // top and to the resource document itself.
  EXPECT_EQ(browser->source().adjusted(QUrl::RemoveFragment), QUrl("qrc:/help/index.html"));
}

}  // namespace
}  // namespace parlune
