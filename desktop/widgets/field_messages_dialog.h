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

// The message of a number field that failed its check, for the checks that
// have none of their own: "Invalid Month.", then the range.
inline QString FieldRangeMessage(const char* name, int low, int high) {
  return QStringLiteral("Invalid %1.\r\n\r\n%1 must be a whole number from %2 to %3.")
      .arg(QLatin1String(name))
      .arg(low)
      .arg(high);
}

}  // namespace parlune
