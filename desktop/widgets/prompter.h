// Message boxes, input boxes, the folder dialog, opening a file or folder
// with the desktop's program, and the beep, behind one small interface so
// that widget tests can answer them.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace parlune {

enum class MessageIcon { Information, Exclamation, Question, Critical };
enum class MessageButtons { Ok, OkCancel, YesNo, AbortRetryIgnore };
enum class MessageAnswer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

class Prompter {
 public:
  virtual ~Prompter() = default;
  // A modal message box owned by `owner`. Texts may break lines with CR LF.
  // When it closes, the window and the control that had the keys before it
  // have them again.
  virtual MessageAnswer message(QWidget* owner, const QString& title, const QString& text,
                                MessageIcon icon, MessageButtons buttons) = 0;
  // A modal input box; nothing when the user cancels.
  virtual std::optional<QString> input(QWidget* owner, const QString& title, const QString& prompt,
                                       const QString& defaultAnswer) = 0;
  virtual void beep() = 0;
  // The standard folder dialog, starting at `start`; nothing when cancelled.
  virtual std::optional<QString> chooseFolder(QWidget* owner, const QString& title,
                                              const QString& start);
  // The standard dialog for a new file, suggesting `suggested` and showing
  // files matching `filter` ("PDF files (*.pdf)"); nothing when cancelled.
  virtual std::optional<QString> chooseFileToSave(QWidget* owner, const QString& title,
                                                  const QString& suggested, const QString& filter);
  // Opens a file or folder with the desktop's program for it (file manager,
  // web browser); false when none could be started.
  virtual bool openLocation(const QString& path);
};

// The real boxes: QMessageBox, QInputDialog and QApplication::beep().
Prompter& SystemPrompter();

}  // namespace parlune
