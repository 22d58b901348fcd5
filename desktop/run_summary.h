// The end of a run in the main window: what was written and what went
// wrong, in a line or two, with buttons to open what was made and, when the
// status lines hint that an option would have read a mailbox better, to turn
// it on and run those mailboxes again.
#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "core/options/option_set.h"

class QLabel;
class QPushButton;

namespace parlune {

// A status line's hint that an option would read a mailbox better.
struct RunHint {
  Option option;    // unixfrom or decodemime
  QString mailbox;  // the mailbox's name as the run was given it
};

// The hint a status line carries, if it is one.
std::optional<RunHint> HintOf(const std::string& statusLine);

// What a run did, counted from what it told its observer.
struct RunTally {
  int messagesWritten = 0;
  int attachmentsCopied = 0;
  int partsSaved = 0;
  int warnings = 0;
  int failures = 0;
  bool cancelled = false;
  std::vector<RunHint> hints;
  QString destination;  // the folder written to; empty when the run was refused
  QStringList indexPages;

  // Counts a status line: decoded parts, failed parts and hints.
  void countStatusLine(const std::string& line);
};

// The summary's words: "54 messages written, 3 parts saved, 1 warning, no failures."
// and, for each hint, what the option would do.
QString SummaryText(const RunTally& tally);

class RunSummary : public QFrame {
  Q_OBJECT
 public:
  explicit RunSummary(QWidget* parent = nullptr);

  // Shows the summary of a finished run (hidden for a refused one).
  void showTally(const RunTally& tally);
  const RunTally& tally() const { return tally_; }

 signals:
  void openFolderClicked();
  void openIndexClicked();
  void runAgainClicked();

 private:
  RunTally tally_;
  QLabel* text_;
  QPushButton* openFolder_;
  QPushButton* openIndex_;
  QPushButton* runAgain_;
};

}  // namespace parlune
