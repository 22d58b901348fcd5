// The user shell as an extraction run sees it.
//
// The run talks to the shell only through these operations; the main window
// and the batch front end each implement them. Every call happens on the
// run's own thread, synchronously.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/engine/date_parts.h"
#include "core/filetime/file_times.h"

namespace parlune {

// A message file that a run has just written whole (its attachments copied),
// as the shell may want to record it. The references live only for the call.
struct WrittenMessage {
  const std::string& mailboxPath;
  std::int64_t mailboxOffset;  // where the message begins in its mailbox, in bytes
  const std::string& filePath;
  const DateParts& date;       // year -1 when the message has no usable date
  const std::string& sender;   // the sender's name, as the file name uses it
  const std::string& subject;  // the subject, as the file name uses it
  int attachmentsSaved;        // attachment files copied and MIME parts saved for this message
  const std::vector<std::string>& companionPaths;  // its .eml / .pdf files (writeeml, writepdf)
};

// showWarning (from FileTimeWarnings): message box "Warning", critical icon, OK.
class RunObserver : public FileTimeWarnings {
 public:
  virtual ~RunObserver() = default;

  // false: disable the commands that could start a second run, change
  // options or end the program; true: give them back.
  virtual void setCommandsEnabled(bool enabled) = 0;
  virtual void beep() = 0;
  // Message box "Error", exclamation icon, OK.
  virtual void showError(const std::string& text) = 0;
  // Message box "Warning", question icon, OK and Cancel; true for OK.
  virtual bool askOkCancel(const std::string& text) = 0;
  virtual void setBusyPointer(bool busy) = 0;
  // Appends one line to the status log.
  virtual void appendStatus(const std::string& line) = 0;
  virtual void setProgressStatus(const std::string& text) = 0;
  virtual void setProgressNote(const std::string& text) = 0;
  virtual void setProgressCaption(const std::string& text) = 0;
  // f is not clamped.
  virtual void setProgressFraction(double f) = 0;
  virtual void hideProgressBar() = 0;
  virtual void setProgressPercentText(const std::string& text) = 0;
  virtual void showProgress() = 0;
  virtual void hideProgress() = 0;
  virtual void refreshProgress() = 0;
  // Lets the shell handle pending input (this is when Cancel arrives).
  virtual void pumpEvents() = 0;
  virtual bool cancelRequested() = 0;
  virtual void clearCancel() = 0;
  // Message box "Error", critical icon, OK and Cancel; true for OK (retry).
  virtual bool askRetryOrQuit(const std::string& text) = 0;
  // Message box "Error", critical icon, OK.
  virtual void showFailure(const std::string& text) = 0;
  // Empties the shell's mailbox selection.
  virtual void clearMailboxSelection() = 0;
  // Told once per message file written, before the run looks at Cancel.
  virtual void messageFileWritten(const WrittenMessage&) {}
};

}  // namespace parlune
