// Console implementation of the run's shell operations.
#include "cli/console_observer.h"

#include <istream>
#include <ostream>

namespace parlune::cli {
namespace {

// Message box texts break lines with CR LF; a terminal wants LF alone.
std::string ForTerminal(const std::string& text) {
  // A CR is dropped only when an LF follows it, so "a\r\nb" becomes "a\nb" and a lone CR stays.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace

// The progress line is erased first so that the text starts on a clean line. The flush makes sure
// the text is shown before any question reads an answer.
void ConsoleObserver::printBox(const std::string& text) {
  eraseProgress();
  io_.err << ForTerminal(text) << '\n';
  io_.err.flush();
}

void ConsoleObserver::showError(const std::string& text) { printBox(text); }

void ConsoleObserver::showFailure(const std::string& text) { printBox(text); }

void ConsoleObserver::showWarning(const std::string& text) { printBox(text); }

void ConsoleObserver::showOptionError(const std::string& text) { printBox(text); }

// --yes answers before the terminal is checked. With no terminal on standard input, or at end of
// input, the answer is Cancel. Only the listed answers, matched exactly with no blanks trimmed,
// mean OK; anything else is Cancel.
bool ConsoleObserver::askOkCancel(const std::string& text) {
  printBox(text);
  if (io_.answerYes) {
    io_.err << "(OK, from --yes)\n";
    return true;
  }
  if (io_.in == nullptr || !io_.inIsTerminal) {
    io_.err << "(Cancel: no terminal to ask; --yes answers OK)\n";
    return false;
  }
  io_.err << "[OK/Cancel]? ";
  io_.err.flush();
  std::string answer;
  if (!std::getline(*io_.in, answer)) return false;
  return answer == "o" || answer == "O" || answer == "ok" || answer == "OK" || answer == "Ok" ||
         answer == "y" || answer == "yes" || answer == "Y";
}

// There is no one to ask on the console, so the answer is always quit.
bool ConsoleObserver::askRetryOrQuit(const std::string& text) {
  printBox(text);
  io_.err << "(Cancel: the run ends)\n";
  return false;
}

// Status lines go to `out` and the progress line to `err`, so the progress line is erased before
// each status line.
void ConsoleObserver::appendStatus(const std::string& line) {
  eraseProgress();
  io_.out << line << '\n';
  if (IsUnixSeparatorHint(line)) sawUnixSeparatorHint_ = true;
}

void ConsoleObserver::setProgressCaption(const std::string& text) { caption_ = text; }

void ConsoleObserver::setProgressPercentText(const std::string& text) { percent_ = text; }

void ConsoleObserver::messageFileWritten(const WrittenMessage& message) {
  if (io_.manifest != nullptr) io_.manifest->add(message);
}

// Each call adds one to the count that the progress line shows as messages written.
void ConsoleObserver::pumpEvents() {
  ++messagesWritten_;
  drawProgress();
}

// Any count above zero is Cancel. clearCancel sets the count back to 0, so the next signal only
// cancels again rather than ending the program through main's handler.
bool ConsoleObserver::cancelRequested() {
  return io_.interrupts != nullptr && io_.interrupts->load() > 0;
}

void ConsoleObserver::clearCancel() {
  if (io_.interrupts != nullptr) io_.interrupts->store(0);
}

void ConsoleObserver::hideProgress() { eraseProgress(); }

// lastDraw_ starts at the clock's epoch, so the first call draws. `out` is flushed first so that
// status lines come before the progress line. "\r\033[K" returns to the start of the line and
// erases it, and the line is cut to 79 characters so it does not wrap. An empty percent shows as
// "0%".
void ConsoleObserver::drawProgress() {
  if (!io_.showProgress || caption_.empty()) return;
  auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  io_.out.flush();
  std::string line = caption_ + "  " + (percent_.empty() ? "0%" : percent_) + "  " +
                     std::to_string(messagesWritten_) + " messages written";
  if (line.size() > 79) line.resize(79);
  io_.err << "\r\033[K" << line;
  io_.err.flush();
  progressShown_ = true;
}

// The escape is written only when a progress line is on screen, so erasing twice writes nothing.
void ConsoleObserver::eraseProgress() {
  if (!progressShown_) return;
  io_.err << "\r\033[K";
  io_.err.flush();
  progressShown_ = false;
}

}  // namespace parlune::cli
