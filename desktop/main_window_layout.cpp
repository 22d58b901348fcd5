// The main window's controls and menus: the toolbar strip across the top,
// the frames "Source" and "Destination" side by side, the three buttons under
// them, and the last run's summary at the bottom. Sizes are in twips,
// converted at the screen's logical DPI; they are the least the controls
// take, and the lists take the room a larger window gives. The pointer
// moving over either frame takes the toolbar's tip away.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "desktop/main_window.h"
#include "desktop/run_summary.h"
#include "desktop/toolbar.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/drive_list.h"
#include "desktop/widgets/mailbox_list.h"
#include "desktop/widgets/twips.h"

namespace parlune {
namespace {

constexpr int kFrameWidth = 4200;
constexpr int kSourceDirectoryHeight = 1800;
constexpr int kMailboxListHeight = 1500;
constexpr int kButtonWidth = 1900;

QAction* AddCommand(QMenu* menu, const char* name, const char* caption, const char* shortcut) {
  QAction* action = menu->addAction(QString::fromLatin1(caption));
  action->setObjectName(QString::fromLatin1(name));
  action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
  return action;
}

QAction* AddCheckCommand(QMenu* menu, const char* name, const char* caption, const char* shortcut) {
  QAction* action = AddCommand(menu, name, caption, shortcut);
  action->setCheckable(true);
  return action;
}

QLineEdit* ReadOnlyText(const char* name, QWidget* parent) {
  auto* text = new QLineEdit(parent);
  text->setObjectName(QString::fromLatin1(name));
  text->setReadOnly(true);
  return text;
}

// An editable path with its "Browse..." button beside it.
QHBoxLayout* PathRow(QLineEdit* text, QPushButton* browse) {
  auto* row = new QHBoxLayout;
  row->setSpacing(4);
  row->addWidget(text, 1);
  row->addWidget(browse);
  return row;
}

QLineEdit* PathText(const char* name, const char* tip, QWidget* parent) {
  auto* text = new QLineEdit(parent);
  text->setObjectName(QString::fromLatin1(name));
  text->setToolTip(QString::fromLatin1(tip));
  text->setClearButtonEnabled(false);
  return text;
}

QPushButton* BrowseButton(const char* name, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("Browse\u2026"), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

QLabel* Caption(const char* name, const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Keeps a hidden widget's place, so showing and hiding moves nothing else.
void KeepPlaceWhenHidden(QWidget* widget) {
  QSizePolicy policy = widget->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  widget->setSizePolicy(policy);
}

// Hides the toolbar's tip whenever the pointer moves over a watched widget.
// The frames track the pointer, so they hear of it without a button held.
class HideTipOnMove : public QObject {
 public:
  HideTipOnMove(ToolBar* toolBar, QObject* parent) : QObject(parent), toolBar_(toolBar) {}

  void watch(QWidget* widget) {
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseMove) toolBar_->hideTip();
    return false;
  }

 private:
  ToolBar* toolBar_;
};

// Ctrl+X, Ctrl+C, Ctrl+V, Ctrl+A and the like belong to the menus, not to
// the text boxes and lists (which would otherwise take them for the
// clipboard or for selecting).
class MenuShortcutsFirst : public QObject {
 public:
  MenuShortcutsFirst(const QList<QKeySequence>& shortcuts, QObject* parent)
      : QObject(parent), shortcuts_(shortcuts) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    const QKeySequence pressed(key->keyCombination());
    for (const QKeySequence& shortcut : shortcuts_) {
      if (shortcut == pressed) {
        event->ignore();  // not overridden: the shortcut map gets the key
        return true;
      }
    }
    return false;
  }

 private:
  QList<QKeySequence> shortcuts_;
};

}  // namespace

void MainWindow::buildMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("mnuFile");
  commands_.extract = AddCommand(file, "mnuConvert", "Extract Messages", "Ctrl+X");
  commands_.viewStatus = AddCommand(file, "mnuViewStatus", "Examine Status...", "Ctrl+S");
  file->addSeparator();
  commands_.copyAttachments =
      AddCheckCommand(file, "mnuMoveAttachments", "Copy Attachments", "Ctrl+T");
  commands_.attachmentDirectory =
      AddCommand(file, "mnuAttachmentDirectory", "Attachment Directory...", "Ctrl+O");
  commands_.attachmentDirectory->setEnabled(false);
  file->addSeparator();
  commands_.changeFileTimes =
      AddCommand(file, "mnuChangeFileTimes", "Change File times...", "Ctrl+C");
  file->addSeparator();
  commands_.exit = AddCommand(file, "mnuExit", "Exit", "Ctrl+E");

  QMenu* options = menuBar()->addMenu("&Options");
  options->setObjectName("mnuOptionsMenu");
  commands_.options = AddCommand(options, "mnuOptions", "Options...", "Ctrl+P");
  options->addSeparator();
  commands_.saveOnExit =
      AddCheckCommand(options, "mnuSaveonExit", "Save Settings on Exit", "Ctrl+V");
  commands_.showToolTips = AddCheckCommand(options, "mnuShowToolTips", "Show Tool Tips", "Ctrl+L");

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("mnuHelpMenu");
  commands_.help = AddCommand(help, "mnuHelp", "Help...", "F1");
  help->addSeparator();
  commands_.about = AddCommand(help, "mnuAbout", "About...", "Ctrl+A");
}

// The tip belongs to the window, so it may reach below the strip.
ToolBar* MainWindow::buildToolBarStrip(QWidget* parent) { return new ToolBar(this, parent); }

QGroupBox* MainWindow::buildSourceFrame() {
  auto* frame = new QGroupBox("Source", this);
  frame->setObjectName("fraSource");
  frame->setMinimumWidth(TwipsDown(this, kFrameWidth));

  auto* summaryBox = new QFrame(frame);
  summaryBox->setObjectName("shpNumberSelected");
  summaryBox->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  summary_ = Caption("lblNumberSelected", "", summaryBox);
  summary_->setAlignment(Qt::AlignCenter);
  // A long count and size go on two lines; the directory list below gives
  // up the room for the second.
  summary_->setWordWrap(true);
  KeepPlaceWhenHidden(summary_);
  auto* summaryLayout = new QVBoxLayout(summaryBox);
  summaryLayout->setContentsMargins(2, 2, 2, 2);
  summaryLayout->addWidget(summary_);

  // Shown only while "Copy Attachments" is checked; the window is sized with
  // them shown, and the directory list below takes their room while hidden.
  attachmentLabel_ = Caption("lblAttachmentDirectory", "Attachment Directory:", frame);
  attachmentDisplay_ = ReadOnlyText("txtShowAttachmentDirectory", frame);

  sourceText_ =
      PathText("txtSourceDirectory",
               "The folder of the mailboxes: type or paste a path and press Enter", frame);
  browseSourceButton_ = BrowseButton("cmdBrowseSource", frame);
  browseSourceButton_->setToolTip("Chooses the folder of the mailboxes");
  sourceDrives_ = new DriveList(frame);
  sourceDrives_->setObjectName("drvSourceDrive");
  sourceDirectories_ = new DirectoryList(frame);
  sourceDirectories_->setObjectName("dirSourceDirectory");
  sourceDirectories_->setMinimumHeight(TwipsDown(this, kSourceDirectoryHeight));
  mailboxes_ = new MailboxList(frame);
  mailboxes_->setObjectName("filSourceFile");
  mailboxes_->setMinimumHeight(TwipsDown(this, kMailboxListHeight));
  mailboxPattern_ = new QComboBox(frame);
  mailboxPattern_->setObjectName("cboMailboxPattern");
  for (MailboxPattern pattern : {MailboxPattern::Mbx, MailboxPattern::Unix, MailboxPattern::All})
    mailboxPattern_->addItem(MailboxPatternLabel(pattern), static_cast<int>(pattern));
  mailboxPattern_->setToolTip("Which files the list below shows as mailboxes");
  includeSubfolders_ = new QCheckBox("Include s&ubfolders", frame);
  includeSubfolders_->setObjectName("chkIncludeSubfolders");
  includeSubfolders_->setToolTip(
      "Lists every folder: a folder selected is searched for the mailboxes in it and its "
      "subfolders, each written to a folder of its name");

  auto* column = new QVBoxLayout(frame);
  column->addWidget(summaryBox);
  column->addWidget(attachmentLabel_);
  column->addWidget(attachmentDisplay_);
  column->addLayout(PathRow(sourceText_, browseSourceButton_));
  column->addWidget(sourceDrives_);
  column->addWidget(sourceDirectories_, 2);
  // The check stands under the choice: side by side they would not fit the
  // frame with the longest choice shown whole.
  column->addWidget(mailboxPattern_);
  column->addWidget(includeSubfolders_);
  column->addWidget(mailboxes_, 3);
  return frame;
}

QGroupBox* MainWindow::buildDestinationFrame() {
  auto* frame = new QGroupBox("Destination", this);
  frame->setObjectName("fraDestination");
  frame->setMinimumWidth(TwipsDown(this, kFrameWidth));

  destinationText_ = PathText(
      "txtDestinationDirectory",
      "The folder the messages are written to: type or paste a path and press Enter", frame);
  browseDestinationButton_ = BrowseButton("cmdBrowseDestination", frame);
  browseDestinationButton_->setToolTip("Chooses the folder the messages are written to");
  destinationDrives_ = new DriveList(frame);
  destinationDrives_->setObjectName("drvDestinationDrive");
  destinationDirectories_ = new DirectoryList(frame);
  destinationDirectories_->setObjectName("dirDestinationDirectory");

  auto* column = new QVBoxLayout(frame);
  column->addWidget(Caption("lblDestination", "Directory to place extracted messages:", frame));
  column->addLayout(PathRow(destinationText_, browseDestinationButton_));
  column->addWidget(destinationDrives_);
  column->addWidget(destinationDirectories_, 1);
  return frame;
}

QWidget* MainWindow::buildCentralWidget() {
  auto* central = new QWidget(this);
  toolBar_ = buildToolBarStrip(central);

  selectAllButton_ = new QPushButton("&Select All", central);
  selectAllButton_->setObjectName("cmdSelectAll");
  deselectAllButton_ = new QPushButton("&Deselect All", central);
  deselectAllButton_->setObjectName("cmdDeselectAll");
  createDirectoryButton_ = new QPushButton("&Make New Directory", central);
  createDirectoryButton_->setObjectName("cmdCreateDirectory");
  for (QPushButton* button : {selectAllButton_, deselectAllButton_, createDirectoryButton_}) {
    button->setAutoDefault(false);
    // At least as wide as before; wider when the desktop's font needs it.
    button->setMinimumWidth(TwipsDown(this, kButtonWidth));
  }

  auto* grid = new QGridLayout;
  grid->setContentsMargins(TwipsDown(this, 120), TwipsDown(this, 90), TwipsDown(this, 120),
                           TwipsDown(this, 120));
  grid->setHorizontalSpacing(TwipsDown(this, 180));
  QGroupBox* sourceFrame = buildSourceFrame();
  QGroupBox* destinationFrame = buildDestinationFrame();
  auto* tipHider = new HideTipOnMove(toolBar_, this);
  tipHider->watch(sourceFrame);
  tipHider->watch(destinationFrame);
  grid->addWidget(sourceFrame, 0, 0);
  grid->addWidget(destinationFrame, 0, 1);
  auto* sourceButtons = new QHBoxLayout;
  sourceButtons->addStretch();
  sourceButtons->addWidget(selectAllButton_);
  sourceButtons->addWidget(deselectAllButton_);
  sourceButtons->addStretch();
  grid->addLayout(sourceButtons, 1, 0);
  grid->addWidget(createDirectoryButton_, 1, 1, Qt::AlignHCenter);
  runSummary_ = new RunSummary(central);
  grid->addWidget(runSummary_, 2, 0, 1, 2);
  grid->setRowStretch(0, 1);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);

  auto* page = new QVBoxLayout(central);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(toolBar_);
  page->addLayout(grid);
  return central;
}

void MainWindow::keepShortcutsFromEditors() {
  QList<QKeySequence> shortcuts;
  for (QAction* action : findChildren<QAction*>()) {
    if (!action->shortcut().isEmpty()) shortcuts.append(action->shortcut());
  }
  auto* filter = new MenuShortcutsFirst(shortcuts, this);
  for (QWidget* widget : centralWidget()->findChildren<QWidget*>()) {
    if (widget->focusPolicy() != Qt::NoFocus) widget->installEventFilter(filter);
  }
}

}  // namespace parlune
