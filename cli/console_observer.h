// The batch front end's shell: status lines to standard output; message
// boxes, option messages and the progress display to standard error.
#pragma once

#include <atomic>
#include <chrono>
#include <iosfwd>
#include <string>

#include "cli/manifest.h"
#include "core/engine/run.h"
#include "core/options/option_set.h"

namespace parlune::cli {

struct ConsoleIo {
  std::ostream& out;
  std::ostream& err;
  std::istream* in = nullptr;  // answers questions when it is a terminal
  bool inIsTerminal = false;
  bool showProgress = false;               // draw the one-line progress display on `err`
  bool answerYes = false;                  // OK to the size and root-directory questions
  std::atomic<int>* interrupts = nullptr;  // SIGINTs received; the first one is Cancel
  ManifestWriter* manifest = nullptr;      // gets a row per message file written
};

class ConsoleObserver : public RunObserver, public OptionAlerts {
 public:
  explicit ConsoleObserver(ConsoleIo io) : io_(io) {}

  void setCommandsEnabled(bool) override {}
  void beep() override {}
  void showError(const std::string& text) override;
  bool askOkCancel(const std::string& text) override;
  void setBusyPointer(bool) override {}
  void appendStatus(const std::string& line) override;
  void setProgressStatus(const std::string&) override {}
  void setProgressNote(const std::string&) override {}
  void setProgressCaption(const std::string& text) override;
  void setProgressFraction(double) override {}
  void hideProgressBar() override {}
  void setProgressPercentText(const std::string& text) override;
  void showProgress() override {}
  void hideProgress() override;
  // The line shows no note, so a refresh draws it only as often as the run's
  // progress does: threading refreshes once for every reply.
  void refreshProgress() override { drawProgress(); }
  void pumpEvents() override;
  bool cancelRequested() override;
  void clearCancel() override;
  bool askRetryOrQuit(const std::string& text) override;
  void showFailure(const std::string& text) override;
  void showWarning(const std::string& text) override;
  void clearMailboxSelection() override {}
  void messageFileWritten(const WrittenMessage& message) override;

  void showOptionError(const std::string& text) override;

  // Whether a status line of the run hinted at the option for Unix separators.
  bool sawUnixSeparatorHint() const { return sawUnixSeparatorHint_; }

 private:
  void printBox(const std::string& text);
  void drawProgress();  // at most every tenth of a second
  void eraseProgress();

  ConsoleIo io_;
  std::string caption_;
  std::string percent_;
  long messagesWritten_ = 0;
  bool progressShown_ = false;
  bool sawUnixSeparatorHint_ = false;
  std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace parlune::cli
