// A RunObserver that records every call, and answers questions from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/engine/run.h"
#include "core/options/option_set.h"

namespace parlune::test {

class RecordingObserver : public RunObserver, public OptionAlerts {
 public:
  // Every call in order, as "name(argument)" texts, e.g. "appendStatus(...)".
  std::vector<std::string> calls;
  // Only the status lines.
  std::vector<std::string> status;
  // Message box texts with their kind: "error: ...", "ask: ...", "retry: ...", "failure: ...".
  std::vector<std::string> boxes;
  int beeps = 0;
  bool cancel = false;
  // Answers to askOkCancel / askRetryOrQuit, taken from the front; true when empty.
  std::deque<bool> answers;
  // Called at each pumpEvents (a test can set the cancel flag there).
  std::function<void()> onPump;
  // False: `calls` stays empty (only the status lines and boxes are kept),
  // which spares a fuzzer the cost of recording every progress call.
  bool keepCalls = true;

  void setCommandsEnabled(bool enabled) override {
    record("setCommandsEnabled", enabled ? "true" : "false");
  }
  void beep() override {
    ++beeps;
    record("beep", "");
  }
  void showError(const std::string& text) override { box("error", text); }
  bool askOkCancel(const std::string& text) override {
    box("ask", text);
    return answer();
  }
  void setBusyPointer(bool busy) override { record("setBusyPointer", busy ? "true" : "false"); }
  void appendStatus(const std::string& line) override {
    status.push_back(line);
    record("appendStatus", line);
  }
  void setProgressStatus(const std::string& text) override { record("setProgressStatus", text); }
  void setProgressNote(const std::string& text) override { record("setProgressNote", text); }
  void setProgressCaption(const std::string& text) override { record("setProgressCaption", text); }
  void setProgressFraction(double f) override { record("setProgressFraction", std::to_string(f)); }
  void hideProgressBar() override { record("hideProgressBar", ""); }
  void setProgressPercentText(const std::string& text) override {
    record("setProgressPercentText", text);
  }
  void showProgress() override { record("showProgress", ""); }
  void hideProgress() override { record("hideProgress", ""); }
  void refreshProgress() override { record("refreshProgress", ""); }
  void pumpEvents() override {
    record("pumpEvents", "");
    if (onPump) onPump();
  }
  bool cancelRequested() override { return cancel; }
  void clearCancel() override {
    cancel = false;
    record("clearCancel", "");
  }
  bool askRetryOrQuit(const std::string& text) override {
    box("retry", text);
    return answer();
  }
  void showFailure(const std::string& text) override { box("failure", text); }
  void showWarning(const std::string& text) override { box("warning", text); }
  void clearMailboxSelection() override { record("clearMailboxSelection", ""); }

  void showOptionError(const std::string& text) override { box("option", text); }

  // Calls whose name is `name`, their arguments in order.
  std::vector<std::string> argsOf(const std::string& name) const {
    std::vector<std::string> out;
    for (const auto& c : calls)
      if (c.rfind(name + "(", 0) == 0)
        out.push_back(c.substr(name.size() + 1, c.size() - name.size() - 2));
    return out;
  }

 private:
  void record(const std::string& name, const std::string& arg) {
    if (!keepCalls) return;
    calls.push_back(name + "(" + arg + ")");
  }
  void box(const std::string& kind, const std::string& text) {
    boxes.push_back(kind + ": " + text);
    record(kind + "Box", text);
  }
  bool answer() {
    if (answers.empty()) return true;
    bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

}  // namespace parlune::test
