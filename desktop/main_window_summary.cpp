// The end of a run: its summary with the buttons that open what was made,
// the closing line of a run that failed, and "Turn on and run again" for
// the mailboxes whose status lines hint at an option.
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

#include "core/engine/run.h"
#include "desktop/main_window.h"
#include "desktop/run_summary.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {
namespace {

// An index page as the run names it: NAME.index.htm, NAME.index1.htm, ...
const QRegularExpression kIndexPage(QStringLiteral("\\.index\\d*\\.htm$"));

std::string EndedEarlyLine(const std::string& now) {
  return "Extraction ended early after a failure on " + now +
         ": the mailboxes after it were not processed";
}

}  // namespace

void MainWindow::messageFileWritten(const WrittenMessage& message) {
  ++tally_.messagesWritten;
  tally_.attachmentsCopied += message.attachmentsSaved;
  writtenFiles_.emplace_back(message.mailboxPath, message.filePath);
}

// The box's text with the file and the cause of the failure the platform
// saw last; the status list gets the same in a line of its own.
QString MainWindow::withFailureNamed(const std::string& text) {
  ++tally_.failures;
  QString shown = FromStatusLine(text);
  if (const std::optional<NotedFailure> failure = runPlatform_.takeFailure()) {
    const std::string named = DescribeFailure(*failure);
    shown += "\r\n\r\n" + FromStatusLine(named);
    appendStatus((failure->reading ? "Could not read " : "Could not write ") + named);
  }
  return shown;
}

void MainWindow::finishRunSummary(RunResult result) {
  if (result == RunResult::Refused) return;
  if (result == RunResult::EndedEarly && !tally_.cancelled && tally_.failures > 0)
    appendStatus(EndedEarlyLine(FormatLocalDateTime(platform_.now())));
  const std::string destination = lastInputs_.destinationDirectory.value_or("");
  tally_.destination = FromPath(destination);
  for (const std::string& path : runPlatform_.createdFiles()) {
    const QString shown = FromPath(path);
    const bool messageFile =
        std::any_of(writtenFiles_.begin(), writtenFiles_.end(),
                    [&path](const auto& written) { return written.second == path; });
    if (!messageFile && kIndexPage.match(shown).hasMatch() && QFileInfo::exists(shown))
      tally_.indexPages.append(shown);
  }
  runSummary_->showTally(tally_);
}

void MainWindow::openDestinationFolder() {
  if (!prompter_.openLocation(tally_.destination)) prompter_.beep();
}

void MainWindow::openIndexPage() {
  if (tally_.indexPages.isEmpty() || !prompter_.openLocation(tally_.indexPages.front()))
    prompter_.beep();
}

// The hinted mailboxes again, with their options on. The files the last
// run wrote from them (message files and index pages) are removed first,
// so the destination holds what the new run makes and nothing misread.
void MainWindow::runHintedMailboxesAgain() {
  if (running_ || tally_.hints.empty()) return;
  RunInputs inputs = lastInputs_;
  inputs.selectedMailboxes.clear();
  inputs.mailboxDirectories.clear();
  std::vector<std::string> mailboxPaths;
  for (std::size_t i = 0; i < lastInputs_.selectedMailboxes.size(); ++i) {
    const std::string& name = lastInputs_.selectedMailboxes[i];
    const bool hinted =
        std::any_of(tally_.hints.begin(), tally_.hints.end(),
                    [&](const RunHint& h) { return h.mailbox == FromStatusLine(name); });
    if (!hinted) continue;
    inputs.selectedMailboxes.push_back(name);
    if (i < lastInputs_.mailboxDirectories.size())
      inputs.mailboxDirectories.push_back(lastInputs_.mailboxDirectories[i]);
    mailboxPaths.push_back(MailboxPath(lastInputs_, i));
  }
  if (inputs.selectedMailboxes.empty()) return;
  for (const RunHint& hint : tally_.hints) options_.setOn(hint.option, true);
  for (const auto& [mailbox, file] : writtenFiles_) {
    if (std::find(mailboxPaths.begin(), mailboxPaths.end(), mailbox) != mailboxPaths.end())
      platform_.removeFile(file);
  }
  for (const QString& page : tally_.indexPages) {
    const QString name = QFileInfo(page).fileName();
    for (const std::string& mailbox : inputs.selectedMailboxes) {
      if (name.startsWith(FromPath(mailbox) + ".index")) platform_.removeFile(ToPath(page));
    }
  }
  startRun(inputs);
}

}  // namespace parlune
