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

namespace parlune {
namespace {

const QColor kGrey(192, 192, 192);
const QColor kLightYellow(255, 255, 128);
const QColor kCyan(0, 255, 255);
const QColor kDisabledText(64, 64, 64);

// The field's colour in every state. A disabled field keeps dark text: the
// style's disabled text is a light grey that cannot be read on the grey.
void SetFieldColour(QLineEdit* field, const QColor& colour) {
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, colour);
  palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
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
    SetFieldColour(field, on ? kLightYellow : kGrey);
  }
  SetFieldColour(fields_[Written][Second], kCyan);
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

void FileTimeDialog::checkField(Row row, int index) {
  reacting_ = true;
  PromptedFieldMessages messages(prompter_, this);
  QLineEdit* field = fields_[row][index];
  const std::string text = ToLatin1(field->text());
  bool invalid = false;
  switch (index) {
    case Year:
      invalid = YearFieldInvalid(text, messages);
      break;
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
  if (invalid) {
    if (index != Year) prompter_.beep();  // the year check has shown its message
    field->clear();
    field->setFocus(Qt::OtherFocusReason);
  }
  const FieldRow& fields = fields_[row];
  if (DayNotInMonth(FieldNumber(fields[Year]), FieldNumber(fields[Month]), FieldNumber(fields[Day]),
                    messages)) {
    fields[Day]->clear();
    fields[Day]->setFocus(Qt::OtherFocusReason);
  }
  reacting_ = false;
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
