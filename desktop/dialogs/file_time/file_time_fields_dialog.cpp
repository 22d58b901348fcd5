// The three rows of time fields: the extended switch with its colours, the
// "Now" buttons, the "Set All times to:" copy buttons, and the checks that run
// when a field (or the mask field) loses the focus.
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "core/base/numbers.h"
#include "core/filetime/field_checks.h"
#include "core/platform/platform.h"
#include "desktop/dialogs/file_time/file_time_dialog.h"
#include "desktop/widgets/field_messages_dialog.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"
#include "desktop/widgets/theme_colours.h"

namespace parlune {
namespace {

// The marks the fields carry, mixed into the theme's field colour.
const QColor kYellow(255, 255, 0);
const QColor kCyan(0, 255, 255);

enum class FieldLook { Greyed, Yellow, Cyan };

// The field's colour in every state, from the theme: greyed fields take the
// window's colour, marked ones a tint of the field colour; the text is black
// or white, whichever reads on it (a disabled field's too: the style's
// disabled text is too faint to read there).
void SetFieldColour(QLineEdit* field, FieldLook look) {
  QPalette palette = field->window()->palette();
  const QColor background = look == FieldLook::Greyed   ? palette.color(QPalette::Window)
                            : look == FieldLook::Yellow ? Tint(palette, kYellow)
                                                        : Tint(palette, kCyan);
  palette.setColor(QPalette::Base, background);
  palette.setColor(QPalette::Text, ReadableOn(background));
  palette.setColor(QPalette::Disabled, QPalette::Text, ReadableOn(background));
  field->setPalette(palette);
}

// Focus moves that the user makes inside the window; a window losing the
// activation (another program, a message box) is not leaving a field.
bool LeavesField(const QFocusEvent* event) {
  switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
      return false;
    default:
      return true;
  }
}

std::int16_t FieldNumber(const QLineEdit* field) {
  return ToInt16(NumericValue(ToLatin1(field->text())));
}

// The message of a time field that failed its check (the year check has its own).
QString TimeFieldMessage(int index) {
  struct Range {
    const char* name;
    int low, high;
  };
  static constexpr Range kRanges[] = {{"Year", 1980, 2099},   {"Month", 1, 12},  {"Day", 1, 31},
                                      {"Hour", 0, 23},        {"Minute", 0, 59}, {"Second", 0, 59},
                                      {"Millisecond", 0, 999}};
  const Range& range = kRanges[index];
  return FieldRangeMessage(range.name, range.low, range.high);
}

}  // namespace

bool FileTimeDialog::extended() const { return extendedSwitch_->isChecked(); }

void FileTimeDialog::applyExtendedSwitch() {
  const bool on = extended();
  std::vector<QLineEdit*> extendedFields{fields_[Creation][Millisecond],
                                         fields_[Written][Millisecond]};
  for (int index : {Hour, Minute, Second, Millisecond}) {
    extendedFields.push_back(fields_[Access][index]);
  }
  if (!on) {
    fields_[Creation][Millisecond]->setText("000");
    for (int index : {Hour, Minute, Second}) fields_[Access][index]->setText("0");
    fields_[Access][Millisecond]->setText("000");
    fields_[Written][Millisecond]->setText("000");
  }
  for (QLineEdit* field : extendedFields) {
    field->setEnabled(on);
    SetFieldColour(field, on ? FieldLook::Yellow : FieldLook::Greyed);
  }
  SetFieldColour(fields_[Written][Second], FieldLook::Cyan);
  yellowSwatch_->setVisible(on);
  yellowNote_->setVisible(on);
}

// What the row's "Now" button writes, from a clock reading already taken.
void FileTimeDialog::fillRowFromClock(Row row, const LocalDateTime& now) {
  FieldRow& fields = fields_[row];
  fields[Year]->setText(QString::number(now.year));
  fields[Month]->setText(QString::number(now.month));
  fields[Day]->setText(QString::number(now.day));
  const bool withTime = row != Access || extended();
  fields[Hour]->setText(QString::number(withTime ? now.hour : 0));
  fields[Minute]->setText(QString::number(withTime ? now.minute : 0));
  fields[Second]->setText(QString::number(withTime ? now.second : 0));
  fields[Millisecond]->setText("000");
}

void FileTimeDialog::fillRowNow(Row row) { fillRowFromClock(row, platform_.now()); }

void FileTimeDialog::fillAllNow() {
  const LocalDateTime now = platform_.now();
  for (Row row : {Creation, Access, Written}) fillRowFromClock(row, now);
}

// The date always goes over; the time of day into the access row only with
// extended information; the milliseconds only with extended information.
void FileTimeDialog::copyRowToOthers(Row source) {
  const bool on = extended();
  for (Row target : {Creation, Access, Written}) {
    if (target == source) continue;
    for (int index = Year; index < FieldCount; ++index) {
      const bool timeOfDay = index >= Hour && index <= Second;
      if (timeOfDay && target == Access && !on) continue;
      if (index == Millisecond && !on) continue;
      fields_[target][index]->setText(fields_[source][index]->text());
    }
  }
}

// A field that fails its check keeps its text, selected, and the focus, so
// the user sees what was typed and can put it right.
void FileTimeDialog::keepUserIn(QLineEdit* field) {
  field->setFocus(Qt::OtherFocusReason);
  // After the field has finished losing the focus, which clears a selection.
  QTimer::singleShot(0, field, [field] {
    if (field->hasFocus()) field->selectAll();
  });
}

// Runs the field's check; a failing field tells the user why (the year check
// words its own message).
bool FileTimeDialog::fieldPasses(Row row, int index) {
  PromptedFieldMessages messages(prompter_, this);
  const std::string text = ToLatin1(fields_[row][index]->text());
  bool invalid = false;
  switch (index) {
    case Year:
      return !YearFieldInvalid(text, messages);
    case Month:
      invalid = MonthFieldInvalid(text);
      break;
    case Day:
      invalid = DayFieldInvalid(text);
      break;
    case Hour:
      invalid = HourFieldInvalid(text);
      break;
    case Minute:
      invalid = MinuteFieldInvalid(text);
      break;
    case Second:
      invalid = SecondFieldInvalid(text);
      break;
    default:
      invalid = MillisecondFieldInvalid(text);
      break;
  }
  if (!invalid) return true;
  prompter_.beep();
  messages.showFieldError(ToLatin1(TimeFieldMessage(index)));
  return false;
}

bool FileTimeDialog::dayFitsMonth(Row row) {
  PromptedFieldMessages messages(prompter_, this);
  const FieldRow& fields = fields_[row];
  return !DayNotInMonth(FieldNumber(fields[Year]), FieldNumber(fields[Month]),
                        FieldNumber(fields[Day]), messages);
}

void FileTimeDialog::checkField(Row row, int index) {
  reacting_ = true;
  if (!fieldPasses(row, index)) {
    keepUserIn(fields_[row][index]);
  } else if (!dayFitsMonth(row)) {
    keepUserIn(fields_[row][Day]);
  }
  reacting_ = false;
}

// Every field, row by row, before anything is written: the first that fails
// gets the user back with its message.
bool FileTimeDialog::allFieldsPass() {
  reacting_ = true;
  bool pass = true;
  for (Row row : {Creation, Access, Written}) {
    for (int index = Year; pass && index < FieldCount; ++index) {
      if (!fieldPasses(row, index)) {
        keepUserIn(fields_[row][index]);
        pass = false;
      }
    }
    if (pass && !dayFitsMonth(row)) {
      keepUserIn(fields_[row][Day]);
      pass = false;
    }
    if (!pass) break;
  }
  reacting_ = false;
  return pass;
}

bool FileTimeDialog::locateField(const QObject* object, Row& row, int& index) const {
  for (Row r : {Creation, Access, Written}) {
    for (int i = 0; i < FieldCount; ++i) {
      if (fields_[r][i] != object) continue;
      row = r;
      index = i;
      return true;
    }
  }
  return false;
}

bool FileTimeDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* field = qobject_cast<QLineEdit*>(watched);
  if (field == nullptr) return QDialog::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    // After the click that gave the focus has placed the cursor.
    QTimer::singleShot(0, field, &QLineEdit::selectAll);
  } else if (event->type() == QEvent::FocusOut && !reacting_ &&
             LeavesField(static_cast<QFocusEvent*>(event))) {
    Row row = Creation;
    int index = 0;
    if (field == mask_) {
      applyMask();
    } else if (locateField(field, row, index)) {
      checkField(row, index);
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace parlune
