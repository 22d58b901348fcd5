// frmOptions: binds each control to its field, shows every change of the
// option set in the controls and in their enabled states, asks the HTML
// question on "&OK", resets to the program defaults, and checks the date
// range when one of its boxes loses the focus.
#include "desktop/dialogs/options/options_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <initializer_list>

#include "core/base/numbers.h"
#include "core/filetime/field_checks.h"
#include "desktop/dialogs/options/options_pages_dialog.h"
#include "desktop/widgets/field_messages_dialog.h"
#include "desktop/widgets/prompter.h"
#include "desktop/widgets/text_edge.h"

namespace parlune {
namespace {

struct Binding {
  Option option;
  const char* control;
};

// The control that shows each field on the pages.
constexpr Binding kBindings[] = {
    {Option::subjectLength, "txtTruncateFilenames"},
    {Option::includeSender, "chkIncludeSender"},
    {Option::senderEnclosure, "cmbSenderEnclose"},
    {Option::useFriendlyName, "chkUseFriendlyName"},
    {Option::deleteDomain, "chkDeleteDomain"},
    {Option::includeDate, "chkIncludeDate"},
    {Option::dateEnclosure, "cmbDateEnclose"},
    {Option::setFileDates, "chkChangeFileDate"},
    {Option::statusDetail, "cmbStatus"},
    {Option::fileExtension, "cmbExtension"},
    {Option::sizeWarningK, "txtWarnConvert"},
    {Option::keepEntireHeader, "chkKeepEntireHeader"},
    {Option::copyTransmittedAttachments, "chkCopyxattachments"},
    {Option::copyReceivedAttachments, "chkCopyReceivedAttachments"},
    {Option::illegalCharSubstitute, "cmbAlternateCharacter"},
    {Option::dateFirst, "chkDateFirst"},
    {Option::senderFirst, "chkSenderFirst"},
    {Option::monthDayYear, "chkmmddyy"},
    {Option::collapseIllegal, "chkCollapseIllegal"},
    {Option::statusLineEndsHeader, "optStatuslinefound"},
    {Option::blankLineEndsHeader, "optBlanklinefound"},
    {Option::htmlOutput, "chkAddhtml"},
    {Option::threadReplies, "chkThread"},
    {Option::readOnlyFiles, "chkReadOnly"},
    {Option::stripEnrichedText, "chkcollapseETF"},
    {Option::enrichedToHtml, "chkETFtoHTML"},
    {Option::htmlHeadingLevel, "cmbHTMLHeadingLevel"},
    {Option::allDates, "chkAllDatedMessages"},
    {Option::startMonth, "Text1_0"},
    {Option::startDay, "Text1_1"},
    {Option::startYear, "Text1_2"},
    {Option::endMonth, "Text1_3"},
    {Option::endDay, "Text1_4"},
    {Option::endYear, "Text1_5"},
    {Option::keepDate, "chkKeepDate"},
    {Option::keepTo, "chkKeepTo"},
    {Option::keepFrom, "chkKeepFrom"},
    {Option::keepSubject, "chkKeepSubject"},
    {Option::keepCc, "chkKeepCC"},
    {Option::keepXSender, "chkKeepXSender"},
    {Option::keepXMailer, "chkKeepXMailer"},
    {Option::userField0, "txtUserField_0"},
    {Option::userField1, "txtUserField_1"},
    {Option::userField2, "txtUserField_2"},
    {Option::unixSeparators, "chkUnixFrom"},
    {Option::decodeMime, "chkDecodeMime"},
    {Option::indexPages, "chkMakeIndex"},
    {Option::writeEml, "chkWriteEml"},
    {Option::writePdf, "chkWritePdf"},
};

// Controls enabled exactly when `option` is on (or off, when `whenOn` is false).
struct EnabledRule {
  Option option;
  bool whenOn;
  std::initializer_list<const char*> controls;
};

const EnabledRule kEnabledRules[] = {
    {Option::includeDate, true, {"chkmmddyy", "chkDateFirst"}},
    {Option::dateEnclosureEnabled, true, {"cmbDateEnclose"}},
    {Option::dateEnclosureLabelEnabled, true, {"Label11"}},
    {Option::includeSender, true, {"chkSenderFirst"}},
    {Option::senderEnclosureEnabled, true, {"cmbSenderEnclose"}},
    {Option::senderEnclosureLabelEnabled, true, {"Label12"}},
    {Option::useFriendlyNameEnabled, true, {"chkUseFriendlyName"}},
    {Option::deleteDomainEnabled, true, {"chkDeleteDomain"}},
    {Option::collapseIllegal,
     false,
     {"cmbAlternateCharacter", "lblSubstitute", "lblIllegalCharacters"}},
    {Option::htmlOutput,
     true,
     {"cmbHTMLHeadingLevel", "lblHeadingLevel", "lblHeaderFields", "chkETFtoHTML", "chkThread"}},
    {Option::htmlOutput, false, {"chkcollapseETF"}},
    {Option::keepEntireHeader,
     false,
     {"chkKeepDate", "chkKeepTo", "chkKeepFrom", "chkKeepSubject", "chkKeepCC", "chkKeepXSender",
      "chkKeepXMailer", "lblOnlyKeep", "lblUserFields", "txtUserField_0", "txtUserField_1",
      "txtUserField_2"}},
    {Option::allDates,
     false,
     {"Text1_0", "Text1_1", "Text1_2", "Text1_3", "Text1_4", "Text1_5", "lblDateRange", "lblAnd",
      "lblYearMonthDay_0", "lblYearMonthDay_1"}},
    // Decoded MIME finds the end of the header itself.
    {Option::decodeMime, false, {"fraEndOfHeader"}},
};

// "&Reset to Program Defaults": the fields up to the HTML group, then (after
// the HTML group's two check boxes are disabled) the rest.
constexpr Option kResetFirst[] = {
    Option::subjectLength,
    Option::includeSender,
    Option::senderEnclosure,
    Option::senderEnclosureEnabled,
    Option::senderEnclosureLabelEnabled,
    Option::useFriendlyName,
    Option::useFriendlyNameEnabled,
    Option::deleteDomain,
    Option::deleteDomainEnabled,
    Option::includeDate,
    Option::dateEnclosure,
    Option::dateEnclosureEnabled,
    Option::dateEnclosureLabelEnabled,
    Option::setFileDates,
    Option::statusDetail,
    Option::fileExtension,
    Option::sizeWarningK,
    Option::copyTransmittedAttachments,
    Option::copyReceivedAttachments,
    Option::illegalCharSubstitute,
    Option::dateFirst,
    Option::senderFirst,
    Option::monthDayYear,
    Option::collapseIllegal,
    Option::statusLineEndsHeader,
    Option::htmlOutput,
    Option::enrichedToHtml,
    Option::threadReplies,
};
constexpr Option kResetThen[] = {
    Option::htmlHeadingLevel, Option::stripEnrichedText, Option::keepEntireHeader,
    Option::readOnlyFiles,    Option::allDates,          Option::startMonth,
    Option::startDay,         Option::startYear,         Option::endMonth,
    Option::endDay,           Option::endYear,           Option::keepDate,
    Option::keepTo,           Option::keepFrom,          Option::keepSubject,
    Option::keepCc,           Option::keepXSender,       Option::keepXMailer,
    Option::userField0,       Option::userField1,        Option::userField2,
    Option::unixSeparators,   Option::decodeMime,        Option::indexPages,
    Option::writeEml,         Option::writePdf,
};

// The lists, filled in this order.
constexpr Option kListsInFillOrder[] = {Option::statusDetail,          Option::fileExtension,
                                        Option::dateEnclosure,         Option::senderEnclosure,
                                        Option::illegalCharSubstitute, Option::htmlHeadingLevel};

std::size_t IndexOf(Option option) { return static_cast<std::size_t>(option); }

QString HtmlQuestion(const QString& extension) {
  return QStringLiteral(
             "You are specifying that HTML be added to the messages,\r\n"
             "and that files be saved with an extension of \"%1\".\r\n"
             "\r\n"
             "In general, HTML files have an extension of \"htm\" or \"html\"\r\n"
             "Do you want the files to be saved with an extension of \"htm\"?\r\n"
             "\r\n"
             "Click Yes to use \"htm\"\r\n"
             "Click No to keep \"%1\"")
      .arg(extension);
}

// Raises a flag for the scope's life and restores it afterwards.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

OptionsDialog::OptionsDialog(OptionSet& options, Prompter& prompter, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      options_(options),
      prompter_(prompter) {
  setObjectName("frmOptions");
  setWindowTitle("Options");
  setModal(false);

  auto* reset = new QPushButton("&Reset to Program Defaults", this);
  reset->setObjectName("cmdReset");
  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("cmdOK");
  for (QPushButton* button : {reset, ok}) button->setAutoDefault(false);
  ok->setDefault(true);  // Enter confirms
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(reset);
  buttons->addStretch();
  buttons->addWidget(ok);
  auto* column = new QVBoxLayout(this);
  column->addWidget(BuildOptionPages(this));
  column->addLayout(buttons);

  bindControls();
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    showOption(static_cast<Option>(i));
    applyEnabledStates(static_cast<Option>(i));
  }
  options_.setListener(&listener_);

  connect(ok, &QPushButton::clicked, this, &OptionsDialog::confirmAndHide);
  connect(reset, &QPushButton::clicked, this, &OptionsDialog::resetToProgramDefaults);

  setFixedSize(QSize(335, 442).expandedTo(sizeHint()));
  if (const QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

// The children outlive this part of the dialog: none may call back into it
// while they are taken down (a focused box loses the focus then).
OptionsDialog::~OptionsDialog() {
  options_.setListener(nullptr);
  for (DateRangeBox* box : dateBoxes_) box->disconnect(this);
  for (QWidget* control : controls_)
    if (control != nullptr) control->disconnect(this);
}

void OptionsDialog::showDialog() {
  show();
  raise();
  activateWindow();
}

// ---- Controls and fields ----

void OptionsDialog::bindControls() {
  for (const Binding& binding : kBindings) {
    auto* control = findChild<QWidget*>(binding.control);
    Q_ASSERT(control != nullptr);
    controls_[IndexOf(binding.option)] = control;
  }
  for (Option list : kListsInFillOrder) {
    auto* combo = static_cast<QComboBox*>(controls_[IndexOf(list)]);
    auto items = list == Option::fileExtension ? ExtensionSuggestions() : InfoOf(list).items;
    for (std::string_view item : items) combo->addItem(FromLatin1(std::string(item)));
  }
  auto* extension = static_cast<QComboBox*>(controls_[IndexOf(Option::fileExtension)]);
  extension->setCompleter(nullptr);  // typed text stays as typed
  extension->setInsertPolicy(QComboBox::NoInsert);
  for (const Binding& binding : kBindings)
    bindControl(binding.option, controls_[IndexOf(binding.option)]);

  for (int i = 0; i < 6; ++i) {
    auto* box = findChild<DateRangeBox*>(QStringLiteral("Text1_%1").arg(i));
    Q_ASSERT(box != nullptr);
    connect(box, &DateRangeBox::focusLost, this, &OptionsDialog::dateBoxLostFocus);
    dateBoxes_[static_cast<std::size_t>(i)] = box;
  }
}

void OptionsDialog::bindControl(Option option, QWidget* control) {
  auto writeText = [this, option](const QString& text) { writeFromControl(option, text); };
  if (auto* radio = qobject_cast<QRadioButton*>(control)) {
    connect(radio, &QRadioButton::toggled, this, [writeText](bool on) {
      if (on) writeText("True");  // the rules clear the other button's field
    });
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    connect(check, &QCheckBox::toggled, this, [writeText](bool on) { writeText(on ? "1" : "0"); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) {
    connect(combo, &QComboBox::editTextChanged, this, writeText);
  } else if (combo != nullptr) {
    connect(combo, &QComboBox::currentIndexChanged, this, [combo, writeText](int index) {
      if (index >= 0) writeText(combo->itemText(index));
    });
  } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
    connect(box, &QLineEdit::textChanged, this, writeText);
  }
}

// A control the user (or the toolbar, or the dialog's own buttons) changed.
// While the dialog itself shows a field, the control's echo is not a change.
void OptionsDialog::writeFromControl(Option option, const QString& text) {
  if (showing_) return;
  options_.set(option, ToLatin1(text));
}

void OptionsDialog::fieldChanged(Option option) {
  showOption(option);
  applyEnabledStates(option);
  emit optionChanged(option);
}

void OptionsDialog::showOption(Option option) {
  QWidget* control = controls_[IndexOf(option)];
  if (control == nullptr) return;
  FlagScope showing(showing_);
  const QString value = FromLatin1(options_.text(option));
  if (auto* radio = qobject_cast<QRadioButton*>(control)) {
    // Exclusive buttons: the one whose field is True checks itself.
    if (options_.isOn(option)) radio->setChecked(true);
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    check->setChecked(options_.isOn(option));
  } else if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->isEditable()) {
    if (combo->currentText() != value) combo->setEditText(value);
  } else if (combo != nullptr) {
    combo->setCurrentIndex(combo->findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive));
  } else if (auto* box = qobject_cast<QLineEdit*>(control)) {
    if (box->text() != value) box->setText(value);
  }
}

void OptionsDialog::applyEnabledStates(Option option) {
  for (const EnabledRule& rule : kEnabledRules) {
    if (rule.option != option) continue;
    const bool enabled = options_.isOn(option) == rule.whenOn;
    for (const char* name : rule.controls) findChild<QWidget*>(name)->setEnabled(enabled);
  }
}

// ---- Buttons ----

// A date range in use must be whole: a box that fails keeps the dialog open
// with its message, instead of the run dropping the range unseen.
void OptionsDialog::confirmAndHide() {
  if (!options_.isOn(Option::allDates) && !checkDateRange()) return;
  askForHtmlExtension();
  hide();
}

void OptionsDialog::askForHtmlExtension() {
  if (!options_.isOn(Option::htmlOutput)) return;
  const QString extension = FromLatin1(options_.text(Option::fileExtension));
  if (extension == "htm" || extension == "html") return;
  prompter_.beep();
  const MessageAnswer answer = prompter_.message(this, "HTML Question", HtmlQuestion(extension),
                                                 MessageIcon::Question, MessageButtons::YesNo);
  if (answer == MessageAnswer::Yes) {
    static_cast<QComboBox*>(controls_[IndexOf(Option::fileExtension)])->setEditText("htm");
  }
}

void OptionsDialog::resetToProgramDefaults() {
  auto reset = [this](Option option) { options_.set(option, InfoOf(option).defaultValue); };
  for (Option option : kResetFirst) reset(option);
  for (const char* name : {"chkThread", "chkETFtoHTML"})
    findChild<QWidget*>(name)->setEnabled(false);
  for (Option option : kResetThen) reset(option);
}

void OptionsDialog::storeAsHypertext() {
  static_cast<QCheckBox*>(controls_[IndexOf(Option::htmlOutput)])->setChecked(true);
  static_cast<QCheckBox*>(controls_[IndexOf(Option::threadReplies)])->setChecked(true);
  static_cast<QComboBox*>(controls_[IndexOf(Option::fileExtension)])->setEditText("htm");
}

void OptionsDialog::storeAsText() {
  static_cast<QCheckBox*>(controls_[IndexOf(Option::htmlOutput)])->setChecked(false);
  static_cast<QCheckBox*>(controls_[IndexOf(Option::threadReplies)])->setChecked(false);
  static_cast<QComboBox*>(controls_[IndexOf(Option::fileExtension)])->setEditText("txt");
  static_cast<QCheckBox*>(controls_[IndexOf(Option::stripEnrichedText)])->setChecked(true);
}

void OptionsDialog::reject() { confirmAndHide(); }

// The window system's close box counts as "&OK"; a close from the program
// (at its end) only hides the dialog.
void OptionsDialog::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) {
    event->ignore();
    confirmAndHide();
    return;
  }
  hide();
  event->accept();
}

// ---- Date range ----

// Leaving a box for another control of the dialog checks the range; the
// window losing the focus (another window, a menu, a message box) does not.
void OptionsDialog::dateBoxLostFocus(Qt::FocusReason reason) {
  if (checking_ || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return;
  checkDateRange();
}

QLineEdit* OptionsDialog::dateBox(int index) const {
  return dateBoxes_[static_cast<std::size_t>(index)];
}

bool OptionsDialog::checkDateRange() {
  FlagScope checking(checking_);
  QLineEdit* failed = checkDay(0, 1, 2);
  if (failed == nullptr) failed = checkDay(3, 4, 5);
  if (failed == nullptr) return true;
  failed->setFocus(Qt::OtherFocusReason);
  // After the box has finished losing the focus, which clears a selection.
  QTimer::singleShot(0, failed, [failed] {
    if (failed->hasFocus()) failed->selectAll();
  });
  return false;
}

// One day of the range: month, day and year box, then the day for the month.
// The first box that fails tells why and is given back; it keeps its text,
// so the user sees what was typed.
QLineEdit* OptionsDialog::checkDay(int monthBox, int dayBox, int yearBox) {
  PromptedFieldMessages messages(prompter_, this);
  auto text = [this](int index) { return ToLatin1(dateBox(index)->text()); };
  auto fail = [&](int index, const char* name, int low, int high) {
    prompter_.beep();
    messages.showFieldError(ToLatin1(FieldRangeMessage(name, low, high)));
    return dateBox(index);
  };
  if (MonthFieldInvalid(text(monthBox))) return fail(monthBox, "Month", 1, 12);
  if (DayFieldInvalid(text(dayBox))) return fail(dayBox, "Day", 1, 31);
  if (YearFieldInvalid(text(yearBox), messages)) {
    prompter_.beep();
    return dateBox(yearBox);
  }
  auto number = [&text](int index) { return ToInt16(NumericValue(text(index))); };
  if (DayNotInMonth(number(yearBox), number(monthBox), number(dayBox), messages))
    return dateBox(dayBox);
  return nullptr;
}

}  // namespace parlune
