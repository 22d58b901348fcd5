// The file time dialog's frame: builds the form, wires its controls to their
// handlers, and loads it the first time it is shown (centred, the count label
// blinking, the extended fields off, the rows filled from one clock reading).
#include "desktop/dialogs/file_time/file_time_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/platform/platform.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/drive_list.h"
#include "desktop/widgets/pattern_file_list.h"

namespace parlune {

// Both references are kept, not copied, which is why their objects must outlive the dialog.
FileTimeDialog::FileTimeDialog(Prompter& prompter, Platform& platform, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      prompter_(prompter),
      platform_(platform) {
  setObjectName("frmChangeTime");
  setWindowTitle("Change Filetimes");

  // Each timeout toggles the count label's visibility, so the warning blinks at one-second steps.
  // The timer is first started in load().
  blinkTimer_ = new QTimer(this);
  blinkTimer_->setObjectName("Timer1");
  blinkTimer_->setInterval(1000);

  close_ = new QPushButton("C&lose", this);
  close_->setObjectName("cmdCancel");
  write_ = new QPushButton("Write File&times", this);
  write_->setObjectName("cmdWriteFileTimes");
  for (QPushButton* button : {close_, write_}) button->setAutoDefault(false);

  // files_, directories_ and the other controls start null. The frame builders here must have
  // created them before the lines below use them.
  auto* frames = new QHBoxLayout;
  frames->addWidget(buildFileFrame());
  frames->addWidget(buildTimeFrame(), 1);
  auto* foot = new QHBoxLayout;
  foot->addStretch();
  foot->addWidget(close_);
  foot->addWidget(write_);
  auto* column = new QVBoxLayout(this);
  column->addLayout(frames);
  column->addLayout(foot);

  // Runs before connectControls, so the first listing triggers none of the handlers.
  files_->showDirectory(directories_->path());
  connectControls();
  // The size is fixed to the layout's preferred size once everything is in it.
  setFixedSize(sizeHint());
}

void FileTimeDialog::connectControls() {
  LinkDriveToDirectory(*drives_, *directories_);
  connect(drives_, &DriveList::driveChosen, this, [this] { driveChosen(); });
  connect(directories_, &DirectoryList::pathChanged, this, &FileTimeDialog::directoryChanged);
  connect(files_, &PatternFileList::selectionEdited, this, &FileTimeDialog::fileSelectionEdited);
  connect(selectAll_, &QPushButton::clicked, this, &FileTimeDialog::selectAllFiles);
  connect(deselectAll_, &QPushButton::clicked, this, &FileTimeDialog::deselectAllFiles);
  connect(blinkTimer_, &QTimer::timeout, this, &FileTimeDialog::blink);
  // Focus leaving the mask field is caught in eventFilter, which calls applyMask.
  mask_->installEventFilter(this);
  // Enter in the mask field takes effect at once, like leaving the field.
  connect(mask_, &QLineEdit::returnPressed, this, &FileTimeDialog::applyMask);

  connect(extendedSwitch_, &QCheckBox::clicked, this, &FileTimeDialog::applyExtendedSwitch);
  for (Row row : {Creation, Access, Written}) {
    // The row is captured by value, so each button acts on its own row.
    connect(nowButtons_[row], &QPushButton::clicked, this, [this, row] { fillRowNow(row); });
    connect(copyButtons_[row], &QPushButton::clicked, this, [this, row] { copyRowToOthers(row); });
  }
  connect(allNow_, &QPushButton::clicked, this, &FileTimeDialog::fillAllNow);
  // Only hides: the fields and the chosen files stay for the next showing.
  connect(close_, &QPushButton::clicked, this, &QWidget::hide);
  connect(write_, &QPushButton::clicked, this, &FileTimeDialog::writeFileTimes);
}

void FileTimeDialog::load() {
  // Centred only on the first showing, because load() runs once.
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  blinkTimer_->start();
  // Nothing is chosen yet, so this sets the bold red request and leaves the timer running.
  updateCount();
  applyExtendedSwitch();
  // One clock reading for all three rows, so they agree even if the clock ticks between rows.
  const LocalDateTime now = platform_.now();
  for (Row row : {Creation, Access, Written}) fillRowFromClock(row, now);
  loaded_ = true;
}

void FileTimeDialog::showDialog() {
  // Only the first showing loads. Later showings keep what the user left in the fields.
  if (!loaded_) load();
  show();
  raise();
  activateWindow();
}

}  // namespace parlune
