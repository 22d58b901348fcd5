// Shows the field checks' messages through the Prompter: a box titled "Error"
// with the exclamation icon and an OK button. Shared by the dialogs that check
// typed date and time fields.
#pragma once

#include <QString>
#include <string>

#include "core/filetime/field_checks.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

class QWidget;

namespace parlune {

class PromptedFieldMessages : public FieldMessages {
 public:
  PromptedFieldMessages(Prompter& prompter, QWidget* owner) : prompter_(prompter), owner_(owner) {}

  void showFieldError(const std::string& text) override {
    prompter_.message(owner_, QStringLiteral("Error"), FromLatin1(text), MessageIcon::Exclamation,
                      MessageButtons::Ok);
  }

 private:
  Prompter& prompter_;
  QWidget* owner_;
};

}  // namespace parlune
