// The run's inputs as the main window keeps them: the chosen mailboxes
// (cmbSourceFile) with their blinking summary, the source directory, and the
// "Copy Attachments" check mark with its attachment-directory display and
// its two toolbar buttons.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTimer>

#include "core/base/numbers.h"
#include "core/engine/run.h"
#include "desktop/dialogs/attachment_directory_dialog.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/mailbox_list.h"
#include "desktop/main_window.h"
#include "desktop/widgets/text_edge.h"
#include "desktop/widgets/theme_colours.h"
#include "desktop/toolbar.h"

namespace parlune {
namespace {

const QString kPleaseSelect = QStringLiteral("Please select mailbox(es)");
const QString kMessagesDirectory = QStringLiteral("(use directory specified in messages)");

// The mailbox list's choice, kept in the store as soon as it changes.
constexpr const char* kMailboxPatternKey = "mailboxpattern";
constexpr const char* kSubfoldersKey = "includesubfolders";

}  // namespace

void MainWindow::sourceDirectoryChanged(const QString& path) {
  mailboxes_->showDirectory(path);
  selectedMailboxes_.clear();
  updateSelectionSummary();
}

// The list shows the folder afresh under the new choice; what was selected
// may no longer be listed, so nothing stays selected.
void MainWindow::mailboxChoiceChanged() {
  const auto pattern = static_cast<MailboxPattern>(mailboxPattern_->currentData().toInt());
  mailboxes_->setMailboxPattern(pattern);
  mailboxes_->setIncludeSubfolders(includeSubfolders_->isChecked());
  store_.write(kMailboxPatternKey, MailboxPatternKey(pattern));
  store_.write(kSubfoldersKey, includeSubfolders_->isChecked() ? "1" : "0");
  sourceDirectoryChanged(sourceDirectories_->path());
}

// Both are read before either is set: setting one stores both.
void MainWindow::restoreMailboxChoice() {
  const MailboxPattern pattern = MailboxPatternFromKey(store_.read(kMailboxPatternKey));
  const bool subfolders = store_.read(kSubfoldersKey) == "1";
  mailboxPattern_->setCurrentIndex(static_cast<int>(pattern));
  includeSubfolders_->setChecked(subfolders);
}

void MainWindow::mailboxSelectionEdited() {
  selectedMailboxes_ = mailboxes_->selectedNames();
  updateSelectionSummary();
}

void MainWindow::selectAllMailboxes() {
  mailboxes_->setAllSelected(true);
  selectedMailboxes_.clear();
  for (int row = 0; row < mailboxes_->entryCount(); ++row) {
    selectedMailboxes_.append(mailboxes_->entryName(row));
  }
  updateSelectionSummary();
}

void MainWindow::deselectAllMailboxes() {
  mailboxes_->setAllSelected(false);
  selectedMailboxes_.clear();
  updateSelectionSummary();
}

void MainWindow::updateSelectionSummary() {
  if (selectedMailboxes_.isEmpty()) {
    if (!blinkTimer_->isActive()) blinkTimer_->start();
    QFont bold = summary_->font();
    bold.setBold(true);
    summary_->setFont(bold);
    summary_->setText(kPleaseSelect);
    QPalette warning = summary_->parentWidget()->palette();
    warning.setColor(QPalette::WindowText, WarningText(warning));
    summary_->setPalette(warning);
  } else {
    const auto count = selectedMailboxes_.size();
    const std::int64_t sizeK = TotalMailboxSizeK(runInputs(), platform_);
    summary_->setText(QString::number(count) +
                      (count == 1 ? " mailbox selected, " : " mailboxes selected, ") +
                      FromLatin1(SignColumn(sizeK)) + " K bytes");
    blinkTimer_->stop();
    summary_->setVisible(true);
    summary_->setPalette(summary_->parentWidget()->palette());
  }
  // While a run works both stay disabled; it updates the summary when it ends.
  const bool haveEntries = mailboxes_->entryCount() > 0 && !running_;
  selectAllButton_->setEnabled(haveEntries);
  deselectAllButton_->setEnabled(haveEntries);
}

void MainWindow::blinkSummary() { summary_->setHidden(!summary_->isHidden()); }

void MainWindow::copyAttachmentsToggled(bool checked) {
  commands_.attachmentDirectory->setEnabled(checked);
  toolBar_->setCopyAttachments(checked);
  if (checked) {
    attachmentDisplay_->setText(attachmentDirectoryDisplay());
  } else {
    attachmentDialog_->resetChoice();
  }
  attachmentLabel_->setVisible(checked);
  attachmentDisplay_->setVisible(checked);
}

QString MainWindow::attachmentDirectoryDisplay() const {
  const QString choice = attachmentDialog_->choice();
  return choice == kNoDirectoryChosen ? kMessagesDirectory : choice;
}

}  // namespace parlune
