// The three pages of frmOptions, built as widgets only: the dialog finds their
// controls by object name and binds them to the option set.
#pragma once

#include <QLineEdit>

class QTabWidget;
class QWidget;

namespace parlune {

// A box of the date range (Text1): its whole text is selected when it gets
// the focus, and its owner hears after it has lost the focus.
class DateRangeBox : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 signals:
  void focusLost(Qt::FocusReason reason);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
};

// The tab widget with the pages "Filename/Date", "Text Processing" and
// "General", the first one open. Every control and label carries its object
// name (control arrays as "Text1_0" .. "Text1_5" and "txtUserField_0" .. "_2";
// the date boxes are DateRangeBoxes). The lists are left empty and nothing
// is connected.
QTabWidget* BuildOptionPages(QWidget* dialog);

}  // namespace parlune
