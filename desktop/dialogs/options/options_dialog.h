// frmOptions: the modeless dialog in which the user edits the option set.
//
// Every control stands for one field and writes it at once (there is no
// Cancel); the option set's rules run on each change. The dialog is the
// option set's listener, so its controls always show the current values,
// whoever changed them (the user, the load, the reset, the toolbar), and the
// controls that depend on a field are enabled from it.
#pragma once

#include <QDialog>
#include <array>

#include "core/options/option_set.h"

class QLineEdit;

namespace parlune {

class DateRangeBox;
class Prompter;

class OptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // Neither argument is owned; both must outlive the dialog. The dialog takes
  // the option set's one listener slot until it is destroyed: whoever else
  // wants to hear of changes connects to optionChanged() instead. The option
  // set's alerts (range and extension messages) are the owner's to set.
  OptionsDialog(OptionSet& options, Prompter& prompter, QWidget* parent = nullptr);
  ~OptionsDialog() override;

  // Makes the dialog visible and gives it the focus; a visible dialog is
  // brought to the front. The open page and every control stay as they were.
  void showDialog();

  // The toolbar's format commands. They work through the controls exactly as
  // a user would (the HTML and threading boxes, the extension text, and for
  // text the stripping box), so the dialog's reactions follow.
  void storeAsHypertext();
  void storeAsText();

 signals:
  // Emitted for every field change the dialog hears of, after its controls
  // show it (e.g. addhtml, for the toolbar's format pictures).
  void optionChanged(parlune::Option option);

 protected:
  void reject() override;  // Esc and the close box: as "&OK"
  void closeEvent(QCloseEvent* event) override;

 private:
  // Hears the option set and hands each change to fieldChanged().
  class Listener : public OptionListener {
   public:
    explicit Listener(OptionsDialog& dialog) : dialog_(dialog) {}
    void optionChanged(Option option) override { dialog_.fieldChanged(option); }

   private:
    OptionsDialog& dialog_;
  };

  void fieldChanged(Option option);

  void bindControls();
  void bindControl(Option option, QWidget* control);
  void writeFromControl(Option option, const QString& text);
  void showOption(Option option);
  void applyEnabledStates(Option option);

  void confirmAndHide();  // "&OK"
  void askForHtmlExtension();
  void resetToProgramDefaults();

  void dateBoxLostFocus(Qt::FocusReason reason);
  bool checkDateRange();
  QLineEdit* checkDay(int monthBox, int dayBox, int yearBox);
  QLineEdit* dateBox(int index) const;

  OptionSet& options_;
  Prompter& prompter_;
  Listener listener_{*this};
  std::array<QWidget*, kOptionCount> controls_{};  // the control of each field, or null
  std::array<DateRangeBox*, 6> dateBoxes_{};       // Text1 0 to 5
  bool showing_ = false;                           // controls are being set from the option set
  bool checking_ = false;                          // the date range is being checked
};

}  // namespace parlune
