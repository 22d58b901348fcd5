// frmConversionStatus: the progress of a run and its Cancel button, which
// sets the run's cancel flag.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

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
  void refresh();                            // show the latest values and repaint at once

  // A run reports its progress after every message, far more often than an
  // eye can follow, and showing each value would cost more than the message.
  // While throttled, the setters keep their values and the controls take the
  // latest of them at most every kShowInterval (refresh() included), on
  // flush() and when the throttle is lifted: what is shown is always exact,
  // only less often.
  static constexpr qint64 kShowInterval = 60;  // milliseconds
  void setThrottled(bool throttled);
  void flush();  // the controls take every value kept back

  // The throttle's clock in milliseconds: a steady clock unless replaced.
  using Clock = std::function<qint64()>;
  void setClock(Clock clock) { clock_ = std::move(clock); }

  bool cancelRequested() const { return cancelFlag_ != 0; }
  void requestCancel() { cancelFlag_ = 1; }  // as Cancel does
  void clearCancel() { cancelFlag_ = 0; }

 private:
  // Values set while throttled and not yet shown.
  struct Pending {
    std::optional<QString> caption, status, note, percentText;
    std::optional<double> fraction;
    bool hideBar = false;  // after the fraction, as the setters were called
  };

  void flushWhenDue();
  void showFraction(double f);

  bool throttled_ = false;
  Pending pending_;
  Clock clock_;
  std::optional<qint64> shownAt_;  // by clock_, when the controls last took the values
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
