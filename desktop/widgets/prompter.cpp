// The real message boxes and input boxes.
#include "desktop/widgets/prompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace parlune {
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

class QtPrompter : public Prompter {
 public:
  MessageAnswer message(QWidget* owner, const QString& title, const QString& text, MessageIcon icon,
                        MessageButtons buttons) override {
    QString shown = text;
    shown.replace("\r\n", "\n");
    QMessageBox box(ToQt(icon), title, shown, ToQt(buttons), owner);
    return FromQt(box.exec());
  }

  std::optional<QString> input(QWidget* owner, const QString& title, const QString& prompt,
                               const QString& defaultAnswer) override {
    bool ok = false;
    QString answer =
        QInputDialog::getText(owner, title, prompt, QLineEdit::Normal, defaultAnswer, &ok);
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
