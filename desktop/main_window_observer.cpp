// The main window as a run's RunObserver: its commands, pointer and message
// boxes, with the status lines going to the status viewer and the progress
// and the cancel flag to the progress dialog. While the dialog is up, its
// values are shown at the pace an eye can follow (see ProgressDialog), and
// in full whenever a box asks the user something.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>

#include "desktop/main_window.h"
#include "desktop/progress_dialog.h"
#include "desktop/status_viewer.h"
#include "desktop/widgets/directory_list.h"
#include "desktop/widgets/drive_list.h"
#include "desktop/widgets/mailbox_list.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {

// A run writes thousands of files into a directory the directory lists
// show; a list that watched it would read the whole directory again after
// every file. The lists are disabled while a run works, so they stop
// watching until it ends.
namespace {
void WatchDirectories(QObject* window, bool watch) {
  for (DirectoryList* list : window->findChildren<DirectoryList*>()) list->setWatching(watch);
}
}  // namespace

void MainWindow::setCommandsEnabled(bool enabled) {
  WatchDirectories(this, enabled);
  running_ = !enabled;
  for (QAction* command :
       {commands_.extract, commands_.copyAttachments, commands_.options, commands_.exit}) {
    command->setEnabled(enabled);
  }
  commands_.attachmentDirectory->setEnabled(enabled && commands_.copyAttachments->isChecked());
  for (QWidget* control : std::initializer_list<QWidget*>{
           createDirectoryButton_, sourceDrives_, destinationDrives_, sourceDirectories_,
           destinationDirectories_, mailboxes_, mailboxPattern_, includeSubfolders_}) {
    control->setEnabled(enabled);
  }
  if (!enabled) {
    selectAllButton_->setEnabled(false);
    deselectAllButton_->setEnabled(false);
  }
  emit commandsEnabledChanged(enabled);
  if (enabled) updateSelectionSummary();
}

void MainWindow::beep() { prompter_.beep(); }

void MainWindow::showError(const std::string& text) {
  progress_->flush();
  prompter_.message(this, "Error", FromStatusLine(text), MessageIcon::Exclamation,
                    MessageButtons::Ok);
}

bool MainWindow::askOkCancel(const std::string& text) {
  progress_->flush();
  return prompter_.message(this, "Warning", FromStatusLine(text), MessageIcon::Question,
                           MessageButtons::OkCancel) == MessageAnswer::Ok;
}

void MainWindow::setBusyPointer(bool busy) {
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void MainWindow::appendStatus(const std::string& line) {
  statusViewer_->appendLine(line);
  if (running_) tally_.countStatusLine(line);
}

void MainWindow::setProgressStatus(const std::string& text) {
  progress_->setStatus(FromStatusLine(text));
}

void MainWindow::setProgressNote(const std::string& text) {
  progress_->setNote(FromStatusLine(text));
}

void MainWindow::setProgressCaption(const std::string& text) {
  progress_->setCaption(FromStatusLine(text));
}

void MainWindow::setProgressFraction(double f) { progress_->setFraction(f); }

void MainWindow::hideProgressBar() { progress_->hideBar(); }

void MainWindow::setProgressPercentText(const std::string& text) {
  progress_->setPercentText(FromLatin1(text));
}

void MainWindow::showProgress() {
  progress_->setThrottled(true);
  progress_->show();
}

// The last values are shown before the dialog goes.
void MainWindow::hideProgress() {
  progress_->setThrottled(false);
  progress_->hide();
}

void MainWindow::refreshProgress() { progress_->refresh(); }

// A run asks after every message file; handling the window's input a hundred
// times a second keeps Cancel and the progress display as prompt as ever,
// where handling it for each of many small messages made the run a third
// slower than the batch front end.
void MainWindow::pumpEvents() {
  constexpr qint64 kPumpIntervalMs = 10;
  if (lastPump_.isValid() && lastPump_.elapsed() < kPumpIntervalMs) return;
  QCoreApplication::processEvents();
  lastPump_.start();
}

bool MainWindow::cancelRequested() {
  const bool cancelled = progress_->cancelRequested();
  if (cancelled && running_) tally_.cancelled = true;
  return cancelled;
}

void MainWindow::clearCancel() { progress_->clearCancel(); }

// Failure boxes name the file and the cause.
bool MainWindow::askRetryOrQuit(const std::string& text) {
  progress_->flush();
  return prompter_.message(this, "Error", withFailureNamed(text), MessageIcon::Critical,
                           MessageButtons::OkCancel) == MessageAnswer::Ok;
}

void MainWindow::showFailure(const std::string& text) {
  progress_->flush();
  prompter_.message(this, "Error", withFailureNamed(text), MessageIcon::Critical,
                    MessageButtons::Ok);
}

// The summary follows when the run gives the commands back.
void MainWindow::clearMailboxSelection() {
  selectedMailboxes_.clear();
  mailboxes_->setAllSelected(false);
}

void MainWindow::showWarning(const std::string& text) {
  progress_->flush();
  if (running_) ++tally_.warnings;
  prompter_.message(this, "Warning", FromStatusLine(text), MessageIcon::Critical,
                    MessageButtons::Ok);
}

}  // namespace parlune
