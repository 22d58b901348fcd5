// A Prompter for widget tests: records every box and answers from a script.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "desktop/widgets/prompter.h"

namespace parlune::test {

struct ShownBox {
  QString title;
  QString text;
  MessageIcon icon;
  MessageButtons buttons;
};

class ScriptedPrompter : public Prompter {
 public:
  std::vector<ShownBox> boxes;
  std::vector<QString> inputPrompts;  // "title|prompt|default" of each input box
  int beeps = 0;
  // Answers for message boxes, from the front; when empty, the first button
  // of the set (OK, Yes or Abort) is taken.
  std::deque<MessageAnswer> answers;
  // Answers for input boxes; nothing stands for Cancel. When empty: Cancel.
  std::deque<std::optional<QString>> inputs;
  // Answers for folder dialogs, as for input boxes.
  std::deque<std::optional<QString>> folders;
  // Answers for the dialogs that choose a file to save, as for input boxes.
  std::deque<std::optional<QString>> saveFiles;
  // What was opened with the desktop's programs, in order.
  std::vector<QString> opened;

  MessageAnswer message(QWidget*, const QString& title, const QString& text, MessageIcon icon,
                        MessageButtons buttons) override {
    boxes.push_back({title, text, icon, buttons});
    if (!answers.empty()) {
      MessageAnswer a = answers.front();
      answers.pop_front();
      return a;
    }
    switch (buttons) {
      case MessageButtons::YesNo:
        return MessageAnswer::Yes;
      case MessageButtons::AbortRetryIgnore:
        return MessageAnswer::Abort;
      default:
        return MessageAnswer::Ok;
    }
  }

  std::optional<QString> input(QWidget*, const QString& title, const QString& prompt,
                               const QString& defaultAnswer) override {
    inputPrompts.push_back(title + "|" + prompt + "|" + defaultAnswer);
    if (inputs.empty()) return std::nullopt;
    auto a = inputs.front();
    inputs.pop_front();
    return a;
  }

  std::optional<QString> chooseFolder(QWidget*, const QString&, const QString&) override {
    if (folders.empty()) return std::nullopt;
    auto a = folders.front();
    folders.pop_front();
    return a;
  }

  std::optional<QString> chooseFileToSave(QWidget*, const QString&, const QString&,
                                          const QString&) override {
    if (saveFiles.empty()) return std::nullopt;
    auto a = saveFiles.front();
    saveFiles.pop_front();
    return a;
  }

  bool openLocation(const QString& path) override {
    opened.push_back(path);
    return true;
  }

  void beep() override { ++beeps; }
};

}  // namespace parlune::test
