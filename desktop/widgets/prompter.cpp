// The real message boxes and input boxes.
#include "desktop/widgets/prompter.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QUrl>

namespace parlune {

std::optional<QString> Prompter::chooseFolder(QWidget* owner, const QString& title,
                                              const QString& start) {
  const QString chosen = QFileDialog::getExistingDirectory(owner, title, start);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

std::optional<QString> Prompter::chooseFileToSave(QWidget* owner, const QString& title,
                                                  const QString& suggested, const QString& filter) {
  const QString chosen = QFileDialog::getSaveFileName(owner, title, suggested, filter);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

bool Prompter::openLocation(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {

QMessageBox::Icon ToQt(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      return QMessageBox::Information;
    case MessageIcon::Exclamation:
      return QMessageBox::Warning;
    case MessageIcon::Question:
      return QMessageBox::Question;
    case MessageIcon::Critical:
      return QMessageBox::Critical;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok:
      return QMessageBox::Ok;
    case MessageButtons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
  }
  return QMessageBox::Ok;
}

MessageAnswer FromQt(int button) {
  switch (button) {
    case QMessageBox::Ok:
      return MessageAnswer::Ok;
    case QMessageBox::Yes:
      return MessageAnswer::Yes;
    case QMessageBox::No:
      return MessageAnswer::No;
    case QMessageBox::Abort:
      return MessageAnswer::Abort;
    case QMessageBox::Retry:
      return MessageAnswer::Retry;
    case QMessageBox::Ignore:
      return MessageAnswer::Ignore;
    default:
      return MessageAnswer::Cancel;
  }
}

// A box is opened from whichever window the user is in, often not the box's
// owner (an option alert while the options dialog has the keys). Closing the
// box would leave the activation to the window system, which gives it to the
// box's parent or to no window at all; so the window and the control that had
// the keys before the box get them back.
class FocusReturn {
 public:
  FocusReturn() : window_(QApplication::activeWindow()), control_(QApplication::focusWidget()) {}
  FocusReturn(const FocusReturn&) = delete;
  FocusReturn& operator=(const FocusReturn&) = delete;

  // The box's parent: the window the user is in, else the given owner, so
  // that the box stands over the window it interrupts.
  QWidget* parentFor(QWidget* owner) const {
    return window_ != nullptr && window_->isVisible() ? window_.data() : owner;
  }

  ~FocusReturn() {
    if (window_ == nullptr || !window_->isVisible()) return;
    window_->activateWindow();
    // The reason a window's activation gives: the controls that check a
    // field when it is left take this for no move of the user's.
    if (control_ != nullptr && control_->window() == window_ && control_->isVisible() &&
        control_->isEnabled()) {
      control_->setFocus(Qt::ActiveWindowFocusReason);
    }
  }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> control_;
};

class QtPrompter : public Prompter {
 public:
  MessageAnswer message(QWidget* owner, const QString& title, const QString& text, MessageIcon icon,
                        MessageButtons buttons) override {
    QString shown = text;
    shown.replace("\r\n", "\n");
    const FocusReturn focus;
    QMessageBox box(ToQt(icon), title, shown, ToQt(buttons), focus.parentFor(owner));
    return FromQt(box.exec());
  }

  std::optional<QString> input(QWidget* owner, const QString& title, const QString& prompt,
                               const QString& defaultAnswer) override {
    bool ok = false;
    const FocusReturn focus;
    QString answer = QInputDialog::getText(focus.parentFor(owner), title, prompt, QLineEdit::Normal,
                                           defaultAnswer, &ok);
    if (!ok) return std::nullopt;
    return answer;
  }

  void beep() override { QApplication::beep(); }
};

}  // namespace

Prompter& SystemPrompter() {
  static QtPrompter prompter;
  return prompter;
}

}  // namespace parlune
