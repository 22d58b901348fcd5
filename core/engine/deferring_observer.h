// The run's observer as the stages see it: every call goes through to the
// shell's, except while a message is scanned ahead of its turn, when what
// the scan shows is held back and shown once that message's turn has come.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/engine/run_observer.h"

namespace parlune {

class DeferringObserver final : public RunObserver {
 public:
  explicit DeferringObserver(RunObserver& shell) : shell_(shell) {}

  // From now on the calls a scan makes are held back.
  void holdBack() { holding_ = true; }
  // Lets calls through again, keeping what was held back.
  void stopHolding() { holding_ = false; }
  // Shows what was held back, in its order, and lets calls through again.
  void showHeldBack();
  // Forgets what was held back (the scanned message never has its turn).
  void dropHeldBack();

  void showWarning(const std::string& text) override { shell_.showWarning(text); }
  void setCommandsEnabled(bool enabled) override { shell_.setCommandsEnabled(enabled); }
  void beep() override {
    if (!holding_) return shell_.beep();
    hold([](RunObserver& o) { o.beep(); });
  }
  void showError(const std::string& text) override { shell_.showError(text); }
  bool askOkCancel(const std::string& text) override { return shell_.askOkCancel(text); }
  void setBusyPointer(bool busy) override { shell_.setBusyPointer(busy); }
  void appendStatus(const std::string& line) override {
    if (!holding_) return shell_.appendStatus(line);
    hold([line](RunObserver& o) { o.appendStatus(line); });
  }
  void setProgressStatus(const std::string& text) override {
    if (!holding_) return shell_.setProgressStatus(text);
    hold([text](RunObserver& o) { o.setProgressStatus(text); });
  }
  void setProgressNote(const std::string& text) override {
    if (!holding_) return shell_.setProgressNote(text);
    hold([text](RunObserver& o) { o.setProgressNote(text); });
  }
  void setProgressCaption(const std::string& text) override { shell_.setProgressCaption(text); }
  void setProgressFraction(double f) override { shell_.setProgressFraction(f); }
  void hideProgressBar() override { shell_.hideProgressBar(); }
  void setProgressPercentText(const std::string& text) override {
    shell_.setProgressPercentText(text);
  }
  void showProgress() override { shell_.showProgress(); }
  void hideProgress() override { shell_.hideProgress(); }
  void refreshProgress() override {
    if (!holding_) return shell_.refreshProgress();
    hold([](RunObserver& o) { o.refreshProgress(); });
  }
  void pumpEvents() override { shell_.pumpEvents(); }
  bool cancelRequested() override { return shell_.cancelRequested(); }
  void clearCancel() override { shell_.clearCancel(); }
  bool askRetryOrQuit(const std::string& text) override { return shell_.askRetryOrQuit(text); }
  void showFailure(const std::string& text) override { shell_.showFailure(text); }
  void clearMailboxSelection() override { shell_.clearMailboxSelection(); }
  void messageFileWritten(const WrittenMessage& message) override {
    shell_.messageFileWritten(message);
  }

 private:
  // The scan only notes and logs; questions and the rest never come from it.
  template <typename Call>
  void hold(Call&& call) {
    heldBack_.emplace_back(std::forward<Call>(call));
  }

  RunObserver& shell_;
  bool holding_ = false;
  std::vector<std::function<void(RunObserver&)>> heldBack_;
};

inline void DeferringObserver::showHeldBack() {
  holding_ = false;
  for (const auto& call : heldBack_) call(shell_);
  heldBack_.clear();
}

inline void DeferringObserver::dropHeldBack() {
  holding_ = false;
  heldBack_.clear();
}

}  // namespace parlune
