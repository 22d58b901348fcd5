// frmConversionStatus: the progress of a run and its Cancel button, which
// sets the run's cancel flag.
#pragma once

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace parlune {

class ProgressDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ProgressDialog(QWidget* parent = nullptr);

  void setCaption(const QString& text);      // the frame title of fraConversionStatus
  void setStatus(const QString& text);       // lblStatus
  void setNote(const QString& text);         // lblChecking
  void setFraction(double f);                // picFill, f not clamped
  void hideBar();                            // picFill hidden
  void setPercentText(const QString& text);  // txtProgressPercent
  void refresh();                            // repaint at once

  bool cancelRequested() const { return cancelFlag_ != 0; }
  void clearCancel() { cancelFlag_ = 0; }

 private:
  short cancelFlag_ = 0;
  // widgets are the implementation's
  QGroupBox* frame_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* note_ = nullptr;
  QFrame* barBox_ = nullptr;
  QFrame* fill_ = nullptr;
  QLineEdit* percent_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace parlune
