// Choosing the files of the file time dialog: the chosen names follow the
// file list's selection, are forgotten whenever the drive, the directory or
// the mask changes, and the count label says how many there are (blinking a
// red request while there are none).
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include "desktop/dialogs/file_time/file_time_dialog.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/pattern_file_list.h"

#include "desktop/widgets/theme_colours.h"

namespace parlune {
namespace {

// The theme's text colour, or the warning red that reads on its window.
void SetWarning(QLabel* label, bool warning) {
  QPalette palette = label->parentWidget()->palette();
  if (warning) palette.setColor(QPalette::WindowText, WarningText(palette));
  label->setPalette(palette);
}

}  // namespace

void FileTimeDialog::fileSelectionEdited() {
  chosenFiles_ = files_->selectedNames();
  updateCount();
}

void FileTimeDialog::selectAllFiles() {
  files_->setAllSelected(true);
  chosenFiles_.clear();
  for (int row = 0; row < files_->entryCount(); ++row) chosenFiles_.append(files_->entryName(row));
  updateCount();
}

void FileTimeDialog::deselectAllFiles() {
  chosenFiles_.clear();
  files_->setAllSelected(false);
  updateCount();
}

// The drive list has already pointed the directory list at the new drive, or
// gone back to the directory list's drive when the drive was not ready.
void FileTimeDialog::driveChosen() { forgetChosenFiles(); }

void FileTimeDialog::directoryChanged(const QString& path) {
  chosenFiles_.clear();
  files_->setPattern(mask_->text());
  files_->showDirectory(path);
  updateCount();
}

void FileTimeDialog::applyMask() {
  files_->setPattern(mask_->text());
  files_->showDirectory(directories_->path());
  selectAll_->setEnabled(false);
  deselectAll_->setEnabled(false);
  chosenFiles_.clear();
  updateCount();
}

// Forgets the choice and clears the list's selection with it, so that the
// list never shows a choice the count label does not count.
void FileTimeDialog::forgetChosenFiles() {
  chosenFiles_.clear();
  files_->setAllSelected(false);
  updateCount();
}

void FileTimeDialog::updateCount() {
  if (chosenFiles_.isEmpty()) {
    blinkTimer_->start();
    QFont bold = count_->font();
    bold.setBold(true);
    count_->setFont(bold);
    count_->setText("Please select file(s)");
    SetWarning(count_, true);
  } else {
    blinkTimer_->stop();
    const auto count = chosenFiles_.size();
    count_->setText(QString::number(count) + (count == 1 ? " file selected." : " files selected."));
    count_->setVisible(true);
    SetWarning(count_, false);
  }
  const bool haveEntries = files_->entryCount() > 0;
  selectAll_->setEnabled(haveEntries);
  deselectAll_->setEnabled(haveEntries);
}

void FileTimeDialog::blink() { count_->setHidden(!count_->isHidden()); }

}  // namespace parlune
