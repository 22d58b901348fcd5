// frmOptions: the controls against the option set (at creation, after outside
// changes, after the reset), the enabled states, the rules run through the
// controls, the per-keystroke range and extension messages, the date-range
// checks on focus loss, OK's HTML question, and the toolbar's format commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "core/filetime/field_checks.h"
#include "core/options/option_set.h"
#include "desktop/dialogs/options/options_dialog.h"
#include "desktop/widgets/text_edge.h"
#include "desktop_support/scripted_prompter.h"
#include "support/case_names.h"

// Failure messages show QStrings as text.
inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

namespace parlune {
namespace {

using test::CaseName;
using test::PrintTo;
using test::ScriptedPrompter;

// The option set's messages, shown as the main window shows them.
class PromptedAlerts : public OptionAlerts {
 public:
  // Keeps a reference to the prompter, so the prompter must outlive this object; the fixture gets
  // that by declaring prompter_ before alerts_.
  explicit PromptedAlerts(ScriptedPrompter& prompter) : prompter_(prompter) {}
  // Forwarded so that prompter_.beeps counts every beep the option set makes; the keystroke and OK
  // tests compare that count with the number of boxes.
  void beep() override { prompter_.beep(); }
  // Each option-set error becomes an exclamation box titled "Error" with only an OK button and no
  // parent; the keystroke tests check exactly these title, icon and text values.
  void showOptionError(const std::string& text) override {
    prompter_.message(nullptr, "Error", FromLatin1(text), MessageIcon::Exclamation,
                      MessageButtons::Ok);
  }

 private:
  ScriptedPrompter& prompter_;
};

// Field and control, for every field the dialog shows.
struct Shown {
  Option option;
  const char* control;
};
// The table that expectControlsShowTheOptionSet walks: a field shown by the dialog but missing
// here is never compared. Each control string is an object name found with findChild, so a wrong
// name shows up as a failed lookup naming it.
const std::vector<Shown> kShown = {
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

// Builds one option set, one scripted prompter and one shown dialog per test, so no state carries
// over between tests.
class OptionsDialogTest : public testing::Test {
 protected:
  // Alerts are attached before the dialog is built, so any option error from then on is recorded
  // by prompter_ and can be counted.
  void SetUp() override {
    options_.setAlerts(&alerts_);
    dialog_ = std::make_unique<OptionsDialog>(options_, prompter_);
    dialog_->showDialog();
    // Waiting for the window to become active is needed because hasFocus is true only inside the
    // active window; every focus assertion below depends on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
  }

  // Recursive lookup by object name. A missing name is reported with the name as a non-fatal
  // failure, and null is returned to the caller.
  template <class T = QWidget>
  T* child(const char* name) const {
    T* found = dialog_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QTabWidget* tabs() const { return child<QTabWidget>("tabOptions"); }

  // Opens the page that holds the control, as a user would before using it.
  QWidget* onItsPage(const char* name) const {
    // Switches the tab widget to whichever page contains the control; a control on no page, such
    // as cmdOK or cmdReset, leaves the current page as it is.
    QWidget* control = child(name);
    for (int i = 0; i < tabs()->count(); ++i)
      if (tabs()->widget(i)->isAncestorOf(control)) tabs()->setCurrentIndex(i);
    return control;
  }
  void click(const char* name) const {
    QWidget* control = onItsPage(name);
    // Presses 8 pixels in from the left edge, half way down, which falls on the left part where
    // check boxes and radio buttons draw their indicator.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(8, control->height() / 2));
  }
  bool checked(const char* name) const { return child<QAbstractButton>(name)->isChecked(); }
  bool enabled(const char* name) const { return child(name)->isEnabled(); }
  // Field values are Latin-1 bytes, converted here so they compare directly with widget text.
  QString text(Option option) const { return FromLatin1(options_.text(option)); }

  // Every control shows its field's current value.
  void expectControlsShowTheOptionSet() const {
    // The control's type decides the comparison: buttons against isOn, lists against their current
    // text, everything else as a line edit against the field text.
    for (const Shown& shown : kShown) {
      QWidget* control = child(shown.control);
      const QString value = text(shown.option);
      if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        // Compared with isOn rather than the text, so a field holding "2" still matches a checked
        // box.
        EXPECT_EQ(button->isChecked(), options_.isOn(shown.option)) << shown.control;
      } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        EXPECT_EQ(combo->currentText(), value) << shown.control;
      } else {
        EXPECT_EQ(qobject_cast<QLineEdit*>(control)->text(), value) << shown.control;
      }
    }
  }

  // Gives the focus to `name`, as the Tab key would.
  void focus(const char* name) const {
    QWidget* control = onItsPage(name);
    // The Tab reason matters: QLineEdit selects its whole text on a Tab focus-in, so keys typed
    // next replace the text instead of appending to it.
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->hasFocus()) << name;
  }

  // Declared before the dialog so it is destroyed after it; the dialog is built from this set in
  // SetUp.
  OptionSet options_;
  ScriptedPrompter prompter_;
  PromptedAlerts alerts_{prompter_};
  // Destroyed first among the members, while the option set and prompter it was given still exist.
  std::unique_ptr<OptionsDialog> dialog_;
};

// ---- Creation ----

TEST_F(OptionsDialogTest, StartsModelessOnTheFirstPageShowingTheDefaults) {
  // The object name, title, modeless state, page labels, button captions and a first page of index
  // 0 are all fixed here, and the creation itself must show no message box.
  EXPECT_EQ(dialog_->objectName(), "frmOptions");
  EXPECT_EQ(dialog_->windowTitle(), "Options");
  EXPECT_FALSE(dialog_->isModal());
  ASSERT_EQ(tabs()->count(), 3);
  EXPECT_EQ(tabs()->tabText(0), "Filename/Date");
  EXPECT_EQ(tabs()->tabText(1), "Text Processing");
  EXPECT_EQ(tabs()->tabText(2), "General");
  EXPECT_EQ(tabs()->currentIndex(), 0);
  EXPECT_EQ(child<QPushButton>("cmdOK")->text(), "&OK");
  EXPECT_EQ(child<QPushButton>("cmdReset")->text(), "&Reset to Program Defaults");
  expectControlsShowTheOptionSet();
  EXPECT_TRUE(prompter_.boxes.empty());
}

TEST_F(OptionsDialogTest, ListsHoldTheirItemsInOrder) {
  // Gathers a list's items in index order, so the comparisons below check both the content and the
  // order.
  auto items = [this](const char* name) {
    QStringList list;
    auto* combo = child<QComboBox>(name);
    for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
    return list;
  };
  const QStringList enclosures{"(nothing)",    "parenthesis", "brackets",
                               "curly braces", "dashes",      "underlines"};
  EXPECT_EQ(items("cmbDateEnclose"), enclosures);
  EXPECT_EQ(items("cmbSenderEnclose"), enclosures);
  EXPECT_EQ(items("cmbAlternateCharacter"), QStringList({"blanks", "underlines", "dashes"}));
  EXPECT_EQ(items("cmbHTMLHeadingLevel"), QStringList({"1", "2", "3", "4", "5"}));
  EXPECT_EQ(items("cmbStatus"), QStringList({"Exceptions and Concerns", "Everything"}));
  EXPECT_EQ(items("cmbExtension"), QStringList({"txt", "asc", "e-mail", "doc", "fil", "msg", "htm",
                                                "html", "(no extension)"}));
  // Only the extension list takes typed text, which is why the keystroke table can type into it
  // but not into the status list.
  EXPECT_TRUE(child<QComboBox>("cmbExtension")->isEditable());
  EXPECT_FALSE(child<QComboBox>("cmbStatus")->isEditable());
}

// A label's access key reaches the control it names.
TEST_F(OptionsDialogTest, LabelsWithAccessKeysLeadToTheirControls) {
  // Each label must contain an access-key marker and have the named control as its buddy, so the
  // key moves the focus to that control.
  const std::pair<const char*, const char*> pairs[] = {
      {"Label11", "cmbDateEnclose"},
      {"Label12", "cmbSenderEnclose"},
      {"lblIllegalCharacters", "cmbAlternateCharacter"},
      {"lblSaveFilesWith", "cmbExtension"},
      {"lblCharacters", "txtTruncateFilenames"},
      {"lblHeadingLevel", "cmbHTMLHeadingLevel"},
      {"lblWarnConvert", "txtWarnConvert"},
      {"lblTrack", "cmbStatus"},
  };
  for (auto [label, control] : pairs) {
    EXPECT_TRUE(child<QLabel>(label)->text().contains('&')) << label;
    EXPECT_EQ(child<QLabel>(label)->buddy(), child(control)) << label;
  }
  EXPECT_EQ(child<QLabel>("Label11")->text(), "Enc&lose the date in");
  EXPECT_EQ(child<QLabel>("Label12")->text(), "Enclose &the Sender's name in");
  EXPECT_EQ(child<QRadioButton>("optStatuslinefound")->text(),
            "\"Status: \" or \"&X-Attachments: \" line found");
}

// The later check boxes carry access keys and tips like the rest, and no
// page gives one key to two controls.
TEST_F(OptionsDialogTest, EveryPageHasDistinctAccessKeys) {
  for (const char* name : {"chkUnixFrom", "chkDecodeMime", "chkMakeIndex"}) {
    EXPECT_TRUE(child<QAbstractButton>(name)->text().contains('&')) << name;
    EXPECT_FALSE(child(name)->toolTip().isEmpty()) << name;
  }
  // Keys are collected per page: the same key may appear on two pages, but not twice on one.
  for (int page = 0; page < tabs()->count(); ++page) {
    QStringList keys;
    auto take = [&keys](const QString& text, const QString& name) {
      // Only the first '&' counts. A text without one, or ending in one, is skipped. For "Enc&lose
      // the date in" the key is "l".
      const qsizetype at = text.indexOf('&');
      if (at < 0 || at + 1 >= text.size()) return;
      const QString key = text.mid(at + 1, 1).toLower();
      EXPECT_FALSE(keys.contains(key)) << name.toStdString() << " repeats &" << key.toStdString();
      keys.append(key);
    };
    // Buttons and labels on a page share one list, so a label may not reuse a check box's key.
    for (auto* button : tabs()->widget(page)->findChildren<QAbstractButton*>())
      take(button->text(), button->objectName());
    for (auto* label : tabs()->widget(page)->findChildren<QLabel*>())
      take(label->text(), label->objectName());
  }
}

// ---- Enabled states ----

struct EnabledCase {
  const char* name;
  const char* checkBox;
  // Controls whose enabled state must equal the check box's checked state.
  std::vector<const char*> enabledWhenChecked;
  // Controls whose enabled state must be the opposite of the check box's checked state.
  std::vector<const char*> enabledWhenClear;
};

class EnabledStateTest : public OptionsDialogTest,
                         public testing::WithParamInterface<EnabledCase> {};

// Pass 0 reads the state at creation without clicking and pass 1 reads it after one click, so both
// directions are checked whatever the box's default.
TEST_P(EnabledStateTest, DependantsFollowTheCheckBoxBothWays) {
  const EnabledCase& c = GetParam();
  for (int clicks = 0; clicks < 2; ++clicks) {
    if (clicks > 0) click(c.checkBox);
    const bool on = checked(c.checkBox);
    for (const char* name : c.enabledWhenChecked) EXPECT_EQ(enabled(name), on) << name;
    for (const char* name : c.enabledWhenClear) EXPECT_EQ(enabled(name), !on) << name;
  }
}

// The last argument is the name generator gtest calls for each case; every row lists controls that
// must follow its check box.
INSTANTIATE_TEST_SUITE_P(
    Table, EnabledStateTest,
    testing::Values(
        EnabledCase{"IncludeDate",
                    "chkIncludeDate",
                    {"cmbDateEnclose", "Label11", "chkDateFirst", "chkmmddyy"},
                    {}},
        EnabledCase{"IncludeSender",
                    "chkIncludeSender",
                    {"cmbSenderEnclose", "Label12", "chkUseFriendlyName", "chkDeleteDomain",
                     "chkSenderFirst"},
                    {}},
        EnabledCase{"CollapseIllegal",
                    "chkCollapseIllegal",
                    {},
                    {"cmbAlternateCharacter", "lblSubstitute", "lblIllegalCharacters"}},
        EnabledCase{"Html",
                    "chkAddhtml",
                    {"cmbHTMLHeadingLevel", "lblHeadingLevel", "lblHeaderFields", "chkETFtoHTML",
                     "chkThread"},
                    {"chkcollapseETF"}},
        EnabledCase{"KeepEntireHeader",
                    "chkKeepEntireHeader",
                    {},
                    {"chkKeepDate", "chkKeepTo", "chkKeepFrom", "chkKeepSubject", "chkKeepCC",
                     "chkKeepXSender", "chkKeepXMailer", "lblOnlyKeep", "lblUserFields",
                     "txtUserField_0", "txtUserField_1", "txtUserField_2"}},
        EnabledCase{"AllDates",
                    "chkAllDatedMessages",
                    {},
                    {"Text1_0", "Text1_1", "Text1_2", "Text1_3", "Text1_4", "Text1_5",
                     "lblDateRange", "lblAnd", "lblYearMonthDay_0", "lblYearMonthDay_1"}},
        // Decoded MIME finds the end of the header itself: the choice is greyed.
        EnabledCase{"DecodeMime", "chkDecodeMime", {}, {"fraEndOfHeader"}}),
    CaseName<EnabledCase>);

// The click turns the sender group off, so the stored sender flags must read "False"; the click on
// the date box turns it on, so the date flags must read "True".
TEST_F(OptionsDialogTest, SenderAndDateEnabledStatesAreKeptInTheOptionSet) {
  click("chkIncludeSender");
  for (Option kept : {Option::senderEnclosureEnabled, Option::senderEnclosureLabelEnabled,
                      Option::useFriendlyNameEnabled, Option::deleteDomainEnabled})
    EXPECT_EQ(options_.text(kept), "False");
  click("chkIncludeDate");
  EXPECT_EQ(options_.text(Option::dateEnclosureEnabled), "True");
  EXPECT_EQ(options_.text(Option::dateEnclosureLabelEnabled), "True");

  // The load sets them after the check boxes: the stored states win.
  options_.set(Option::includeSender, "1");
  // After includeSender is set to "1", the stored flags set later decide: only cmbSenderEnclose
  // and Label11 end up disabled, while Label12, chkSenderFirst and cmbDateEnclose stay enabled, so
  // each flag governs its own control only.
  options_.set(Option::senderEnclosureEnabled, "False");
  options_.set(Option::dateEnclosureLabelEnabled, "False");
  EXPECT_FALSE(enabled("cmbSenderEnclose"));
  EXPECT_TRUE(enabled("Label12"));
  EXPECT_TRUE(enabled("chkSenderFirst"));
  EXPECT_FALSE(enabled("Label11"));
  EXPECT_TRUE(enabled("cmbDateEnclose"));
}

// ---- Rules through the controls ----

TEST_F(OptionsDialogTest, ClearingTheLastAttachmentBoxChecksTheOther) {
  // The transmitted box must start clear, so the received box is the only one checked; clearing it
  // would leave none, and the rule then checks the transmitted box instead.
  ASSERT_FALSE(checked("chkCopyxattachments"));
  click("chkCopyReceivedAttachments");
  EXPECT_EQ(options_.text(Option::copyReceivedAttachments), "0");
  EXPECT_EQ(options_.text(Option::copyTransmittedAttachments), "1");
  EXPECT_TRUE(checked("chkCopyxattachments"));
  EXPECT_FALSE(checked("chkCopyReceivedAttachments"));
}

// Stripping is turned on first, so the HTML click must both clear it and disable its box.
TEST_F(OptionsDialogTest, HtmlAndStrippingExcludeEachOther) {
  click("chkcollapseETF");
  ASSERT_EQ(options_.text(Option::stripEnrichedText), "1");

  click("chkAddhtml");
  EXPECT_EQ(options_.text(Option::htmlOutput), "1");
  EXPECT_EQ(options_.text(Option::stripEnrichedText), "0");
  EXPECT_FALSE(checked("chkcollapseETF"));
  EXPECT_FALSE(enabled("chkcollapseETF"));

  // Turning HTML off again re-enables the stripping box but leaves the field at "0": the earlier
  // value is not restored.
  click("chkAddhtml");
  EXPECT_EQ(options_.text(Option::htmlOutput), "0");
  EXPECT_EQ(options_.text(Option::stripEnrichedText), "0");
  EXPECT_TRUE(enabled("chkcollapseETF"));
  EXPECT_FALSE(checked("chkcollapseETF"));

  // Stripping turned on from outside (the load) turns HTML off in the dialog.
  click("chkAddhtml");
  // Stripping set from outside while HTML is on clears HTML, which in turn disables the thread box
  // that depends on it.
  options_.set(Option::stripEnrichedText, "1");
  EXPECT_FALSE(checked("chkAddhtml"));
  EXPECT_TRUE(checked("chkcollapseETF"));
  EXPECT_FALSE(enabled("chkThread"));
}

// The two flags are stored as "True"/"False" text, and each click must leave exactly one of them
// "True".
TEST_F(OptionsDialogTest, EndOfHeaderButtonsAreExclusive) {
  click("optBlanklinefound");
  EXPECT_EQ(options_.text(Option::blankLineEndsHeader), "True");
  EXPECT_EQ(options_.text(Option::statusLineEndsHeader), "False");
  EXPECT_FALSE(checked("optStatuslinefound"));

  click("optStatuslinefound");
  EXPECT_EQ(options_.text(Option::statusLineEndsHeader), "True");
  EXPECT_EQ(options_.text(Option::blankLineEndsHeader), "False");
  EXPECT_FALSE(checked("optBlanklinefound"));

  // Clicking the chosen button again changes nothing.
  click("optStatuslinefound");
  EXPECT_TRUE(checked("optStatuslinefound"));
  EXPECT_EQ(options_.text(Option::statusLineEndsHeader), "True");

  // Either flag set False from outside moves the choice to the other button.
  options_.set(Option::statusLineEndsHeader, "False");
  EXPECT_TRUE(checked("optBlanklinefound"));
  EXPECT_FALSE(checked("optStatuslinefound"));
}

// ---- Per-keystroke checks ----

constexpr const char* kTrunMessage = "Value must be a number between 1 and 255";
// Compared exactly with the text of the box shown, as is each message constant here.
constexpr const char* kWarnMessage = "Value must be a number between 1 and 999999";
constexpr const char* kExtensionMessage = "Invalid characters will be removed from the extension";

struct KeystrokeCase {
  const char* name;
  const char* box;
  // True selects the whole text so typing replaces it; false moves the cursor to the end.
  bool overtype;   // select the whole text first, else type at its end
  // Presses made before typing. With the text at its end, two presses on "50" empty the box and
  // one leaves "5".
  int backspaces;  // then press Backspace this often
  const char* typed;
  // The whole text expected in the box afterwards; expectControlsShowTheOptionSet then checks that
  // the field holds the same text.
  const char* shown;  // the box afterwards, which is also the field
  // The messages in order; each one must also come with one beep.
  std::vector<const char*> messages;
};

class KeystrokeTest : public OptionsDialogTest,
                      public testing::WithParamInterface<KeystrokeCase> {};

// The same steps serve line edits and the editable extension list, since keys go to the list's own
// line edit.
TEST_P(KeystrokeTest, EachKeystrokeIsCheckedAtOnce) {
  const KeystrokeCase& c = GetParam();
  focus(c.box);
  auto* combo = qobject_cast<QComboBox*>(child(c.box));
  QLineEdit* box = combo != nullptr ? combo->lineEdit() : child<QLineEdit>(c.box);
  if (c.overtype) {
    box->selectAll();
  } else {
    // False moves the cursor without extending a selection, so the backspaces remove the last
    // characters.
    box->end(false);
  }
  for (int i = 0; i < c.backspaces; ++i) QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, c.typed);

  EXPECT_EQ(box->text(), c.shown);
  expectControlsShowTheOptionSet();
  ASSERT_EQ(prompter_.boxes.size(), c.messages.size());
  // One beep per message: a keystroke that passes the check neither beeps nor shows a box.
  EXPECT_EQ(prompter_.beeps, static_cast<int>(c.messages.size()));
  for (std::size_t i = 0; i < c.messages.size(); ++i) {
    EXPECT_EQ(prompter_.boxes[i].text, c.messages[i]);
    EXPECT_EQ(prompter_.boxes[i].title, "Error");
    EXPECT_EQ(prompter_.boxes[i].icon, MessageIcon::Exclamation);
  }
}

// TrunEmptied: "50" with two backspaces becomes empty, which is rejected, so the box returns to
// "50" with one message. WarnEmptied does the same to "1000" with four. Each invalid extension
// character becomes a space with its own message: "a.b*" gives "a b " and two messages. An emptied
// extension is accepted silently.
INSTANTIATE_TEST_SUITE_P(
    Table, KeystrokeTest,
    testing::Values(
        KeystrokeCase{"TrunEmptied", "txtTruncateFilenames", false, 2, "", "50", {kTrunMessage}},
        KeystrokeCase{"TrunOneDigitLeft", "txtTruncateFilenames", false, 1, "", "5", {}},
        KeystrokeCase{"TrunOvertyped", "txtTruncateFilenames", true, 0, "255", "255", {}},
        KeystrokeCase{"TrunTooLarge", "txtTruncateFilenames", true, 0, "256", "50", {kTrunMessage}},
        KeystrokeCase{"TrunZero", "txtTruncateFilenames", true, 0, "0", "50", {kTrunMessage}},
        KeystrokeCase{"WarnEmptied", "txtWarnConvert", false, 4, "", "1000", {kWarnMessage}},
        KeystrokeCase{"WarnLargest", "txtWarnConvert", true, 0, "999999", "999999", {}},
        KeystrokeCase{"WarnTooLarge", "txtWarnConvert", true, 0, "1000000", "1000", {kWarnMessage}},
        KeystrokeCase{"ExtensionDot", "cmbExtension", true, 0, ".", " ", {kExtensionMessage}},
        KeystrokeCase{"ExtensionTwoInvalid",
                      "cmbExtension",
                      true,
                      0,
                      "a.b*",
                      "a b ",
                      {kExtensionMessage, kExtensionMessage}},
        KeystrokeCase{"ExtensionNotInTheList", "cmbExtension", false, 3, "Msg2", "Msg2", {}},
        KeystrokeCase{"ExtensionEmptied", "cmbExtension", false, 3, "", "", {}}),
    CaseName<KeystrokeCase>);

// Choosing from the list sets the field even when the index is set in code; Down then moves to the
// next item, which is the list's last.
TEST_F(OptionsDialogTest, ChoosingAnExtensionFromTheListSetsIt) {
  auto* extension = child<QComboBox>("cmbExtension");
  focus("cmbExtension");
  extension->setCurrentIndex(extension->findText("html"));
  EXPECT_EQ(options_.text(Option::fileExtension), "html");
  QTest::keyClick(extension, Qt::Key_Down);
  EXPECT_EQ(options_.text(Option::fileExtension), "(no extension)");
  EXPECT_TRUE(prompter_.boxes.empty());
}

TEST_F(OptionsDialogTest, OutsideChangesShowWithEachMessageOnce) {
  // An out-of-range value from outside gives one message, and the box shows "50", the value the
  // table's keystroke cases also fall back to.
  options_.set(Option::subjectLength, "300");  // as the load of a bad store does
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].text, kTrunMessage);
  EXPECT_EQ(child<QLineEdit>("txtTruncateFilenames")->text(), "50");

  options_.set(Option::fileExtension, "msg");
  options_.set(Option::statusDetail, "Everything");
  options_.set(Option::startYear, "1990");
  // Valid outside values show up in their controls and add no further messages, so the count stays
  // at the one from the range error.
  expectControlsShowTheOptionSet();
  EXPECT_EQ(prompter_.boxes.size(), 1u);
}

// The dialog shows a field without writing it back: a check value of 2 is on
// (as the engine reads it) and stays 2.
TEST_F(OptionsDialogTest, ShowingAFieldDoesNotRewriteIt) {
  // A checked box compared with isOn, while the field text stays "2": showing the field must not
  // rewrite it as "1".
  options_.set(Option::keepXSender, "2");
  EXPECT_TRUE(checked("chkKeepXSender"));
  EXPECT_EQ(options_.text(Option::keepXSender), "2");
}

TEST_F(OptionsDialogTest, EveryChangeIsForwarded) {
  // Records each optionChanged emission; its first argument is the changed field.
  QSignalSpy spy(dialog_.get(), &OptionsDialog::optionChanged);
  click("chkAddhtml");
  std::vector<Option> heard;
  for (const QList<QVariant>& signal : spy) heard.push_back(signal.at(0).value<Option>());
  EXPECT_EQ(heard, std::vector<Option>({Option::htmlOutput}));  // collapseETF was already 0

  // A mouse click on a disabled box has no effect, so no signal is added.
  click("chkcollapseETF");  // disabled while HTML is on: nothing happens
  EXPECT_EQ(spy.size(), 1);
  // One outside change produces two signals in order: stripEnrichedText first, then htmlOutput,
  // which the exclusion rule clears.
  options_.set(Option::stripEnrichedText, "1");
  ASSERT_EQ(spy.size(), 3);
  EXPECT_EQ(spy.at(1).at(0).value<Option>(), Option::stripEnrichedText);
  EXPECT_EQ(spy.at(2).at(0).value<Option>(), Option::htmlOutput);
}

// ---- Date range ----

constexpr const char* kMonthMessage =
    "Invalid Month.\r\n\r\nMonth must be a whole number from 1 to 12.";
// The "\r\n" pairs are part of the exact text the box must show.
constexpr const char* kDayMessage = "Invalid Day.\r\n\r\nDay must be a whole number from 1 to 31.";

struct DateRangeCase {
  const char* name;
  // Box and text; the last one is typed, the others are there beforehand.
  std::vector<std::pair<const char*, const char*>> texts;
  // The box that must show the message and take the focus back; null means none fails and the
  // focus stays where it was sent.
  const char* failed;  // the box that tells why and gets the focus; null: none
  // Counted separately from the messages: the rows where the day does not fit its month expect a
  // message with no beep.
  int beeps;
  std::vector<const char*> messages;
  // Defaults to a control outside the date boxes, so leaving does not move onto another date box.
  const char* leaveTo = "chkReadOnly";
};

class DateRangeTest : public OptionsDialogTest, public testing::WithParamInterface<DateRangeCase> {
 protected:
  void SetUp() override {
    OptionsDialogTest::SetUp();
    // The range starts disabled while all dates are taken; one click clears that box and enables
    // the six date boxes.
    click("chkAllDatedMessages");  // enables the range
  }
};

TEST_P(DateRangeTest, LeavingABoxChecksBothDays) {
  const DateRangeCase& c = GetParam();
  for (std::size_t i = 0; i + 1 < c.texts.size(); ++i)
    child<QLineEdit>(c.texts[i].first)->setText(c.texts[i].second);
  auto [typedBox, typed] = c.texts.back();
  focus(typedBox);
  // focus() used the Tab reason, so the box's text is selected and the typed text replaces it.
  QTest::keyClicks(child(typedBox), typed);  // overtypes the selected text
  // Moving the focus with the Tab reason is what triggers the check on the box being left.
  child(c.leaveTo)->setFocus(Qt::TabFocusReason);

  // Every box keeps what was typed, so the user sees it.
  for (auto [box, text] : c.texts) EXPECT_EQ(child<QLineEdit>(box)->text(), text) << box;
  expectControlsShowTheOptionSet();
  EXPECT_EQ(prompter_.beeps, c.beeps);
  ASSERT_EQ(prompter_.boxes.size(), c.messages.size());
  for (std::size_t i = 0; i < c.messages.size(); ++i)
    EXPECT_EQ(prompter_.boxes[i].text, c.messages[i]);
  // The failing box must regain the focus; if none fails, the focus stays where it was sent.
  QWidget* focused = c.failed == nullptr ? child(c.leaveTo) : child(c.failed);
  EXPECT_TRUE(focused->hasFocus());
}

// Valid: year 1996, month 2 and day 29 form a leap-year date, so nothing is shown; 1997 with the
// same month and day gives the day-for-month message on Text1_1. SeveralFail: three boxes are bad
// but only Text1_0's month message appears, the first in reading order.
INSTANTIATE_TEST_SUITE_P(
    Table, DateRangeTest,
    testing::Values(
        DateRangeCase{
            "Valid", {{"Text1_2", "1996"}, {"Text1_0", "2"}, {"Text1_1", "29"}}, nullptr, 0, {}},
        DateRangeCase{"MonthThirteen", {{"Text1_0", "13"}}, "Text1_0", 1, {kMonthMessage}},
        // The box given the focus back is not checked again on its way.
        DateRangeCase{"MonthThirteenLeftForTheDayBox",
                      {{"Text1_0", "13"}},
                      "Text1_0",
                      1,
                      {kMonthMessage},
                      "Text1_1"},
        DateRangeCase{"EmptyMonth", {{"Text1_3", " "}}, "Text1_3", 1, {kMonthMessage}},
        DateRangeCase{"DayThirtyTwo", {{"Text1_4", "32"}}, "Text1_4", 1, {kDayMessage}},
        DateRangeCase{"YearTooEarly", {{"Text1_2", "96"}}, "Text1_2", 1, {kInvalidYearMessage}},
        DateRangeCase{"EmptyYear", {{"Text1_5", " "}}, "Text1_5", 1, {kInvalidYearMessage}},
        DateRangeCase{"ThirtyFirstOfApril",
                      {{"Text1_3", "4"}, {"Text1_4", "31"}},
                      "Text1_4",
                      0,
                      {kInvalidDayForMonthMessage}},
        DateRangeCase{"TwentyNinthOfFebruaryNotLeap",
                      {{"Text1_2", "1997"}, {"Text1_0", "2"}, {"Text1_1", "29"}},
                      "Text1_1",
                      0,
                      {kInvalidDayForMonthMessage}},
        // One message at a time: the first box that fails, in reading order.
        DateRangeCase{"SeveralFail",
                      {{"Text1_3", "0"}, {"Text1_2", "2100"}, {"Text1_0", "13"}},
                      "Text1_0",
                      1,
                      {kMonthMessage}}),
    CaseName<DateRangeCase>);

// A blanked box is not taken by OK: the range would be dropped unseen.
TEST_F(OptionsDialogTest, OkStaysOpenOnABadDateBox) {
  // Clearing the all-dates box makes the range count, so OK must check the blanked day box.
  click("chkAllDatedMessages");
  child<QLineEdit>("Text1_4")->setText("");
  click("cmdOK");
  EXPECT_TRUE(dialog_->isVisible());
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].text, kDayMessage);
  EXPECT_TRUE(child("Text1_4")->hasFocus());

  // Once the day box is valid, the same OK closes the dialog.
  child<QLineEdit>("Text1_4")->setText("1");
  click("cmdOK");
  EXPECT_FALSE(dialog_->isVisible());
}

// With every message taken, the boxes are not looked at.
TEST_F(OptionsDialogTest, OkTakesBlankBoxesWhileAllMessagesAreConverted) {
  // All dates stay selected here, so OK ignores the blank day box and closes without a message.
  child<QLineEdit>("Text1_4")->setText("");
  click("cmdOK");
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_TRUE(prompter_.boxes.empty());
}

TEST_F(OptionsDialogTest, DateBoxSelectsItsTextOnFocus) {
  click("chkAllDatedMessages");
  auto* year = child<QLineEdit>("Text1_2");
  onItsPage("Text1_2");
  // A mouse click normally just places the cursor in a QLineEdit; "1980" being fully selected
  // shows that the date box selects its text on focus.
  QTest::mouseClick(year, Qt::LeftButton, {}, QPoint(year->width() - 3, year->height() / 2));
  ASSERT_TRUE(year->hasFocus());
  // Polled because the selection may come after the click's events have been handled.
  EXPECT_TRUE(QTest::qWaitFor([&] { return year->selectedText() == "1980"; }));
}

TEST_F(OptionsDialogTest, DateRangeIsNotCheckedWhenTheWindowLosesTheFocus) {
  click("chkAllDatedMessages");
  focus("Text1_0");
  QTest::keyClicks(child("Text1_0"), "13");
  // A focus-out with the active-window reason, as when another window is activated, must not run
  // the date check: no beep, and "13" stays in the box.
  QFocusEvent leave(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(child("Text1_0"), &leave);
  EXPECT_EQ(prompter_.beeps, 0);
  EXPECT_EQ(child<QLineEdit>("Text1_0")->text(), "13");
}

// ---- OK ----

constexpr const char* kQuestionForTxt =
    "You are specifying that HTML be added to the messages,\r\n"
    "and that files be saved with an extension of \"txt\".\r\n"
    "\r\n"
    "In general, HTML files have an extension of \"htm\" or \"html\"\r\n"
    "Do you want the files to be saved with an extension of \"htm\"?\r\n"
    "\r\n"
    "Click Yes to use \"htm\"\r\n"
    "Click No to keep \"txt\"";

struct OkCase {
  const char* name;
  const char* addhtml;
  const char* extension;
  // Queued for the question box; unused in rows where no question is asked.
  MessageAnswer answer;
  // Whether OK must show the question, which brings one beep and one box.
  bool asked;
  const char* extensionAfter;
};

class OkTest : public OptionsDialogTest, public testing::WithParamInterface<OkCase> {};

// Both fields are set from outside, so only OK's own check can show a box.
TEST_P(OkTest, AsksAboutTheExtensionOnlyForHtmlAndHides) {
  const OkCase& c = GetParam();
  options_.set(Option::htmlOutput, c.addhtml);
  options_.set(Option::fileExtension, c.extension);
  prompter_.answers.push_back(c.answer);
  click("cmdOK");

  // OK hides the dialog in every row, whatever the answer.
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(options_.text(Option::fileExtension), c.extensionAfter);
  EXPECT_EQ(child<QComboBox>("cmbExtension")->currentText(), c.extensionAfter);
  ASSERT_EQ(prompter_.boxes.size(), c.asked ? 1u : 0u);
  EXPECT_EQ(prompter_.beeps, c.asked ? 1 : 0);
  if (!c.asked) return;
  const test::ShownBox& box = prompter_.boxes[0];
  EXPECT_EQ(box.title, "HTML Question");
  EXPECT_EQ(box.icon, MessageIcon::Question);
  EXPECT_EQ(box.buttons, MessageButtons::YesNo);
  QString expected = kQuestionForTxt;
  // Both quoted "txt" in the question are replaced with the row's extension; the "htm" lines stay.
  // For "HTM" the box must read "extension of \"HTM\"" and "keep \"HTM\"".
  EXPECT_EQ(box.text, expected.replace("\"txt\"", QString("\"%1\"").arg(c.extension)));
}

// "HTM" is asked while "htm" and "html" are not, so the match is case-sensitive. With HTML off
// nothing is asked, even with txt.
INSTANTIATE_TEST_SUITE_P(
    Table, OkTest,
    testing::Values(OkCase{"YesTakesHtm", "1", "txt", MessageAnswer::Yes, true, "htm"},
                    OkCase{"NoKeepsTxt", "1", "txt", MessageAnswer::No, true, "txt"},
                    OkCase{"CapitalsAreAsked", "1", "HTM", MessageAnswer::No, true, "HTM"},
                    OkCase{"Htm", "1", "htm", MessageAnswer::Yes, false, "htm"},
                    OkCase{"Html", "1", "html", MessageAnswer::Yes, false, "html"},
                    OkCase{"TextFormat", "0", "txt", MessageAnswer::Yes, false, "txt"}),
    CaseName<OkCase>);

TEST_F(OptionsDialogTest, QuestionTextShowsTheExtension) {
  // The extension is left at its value at creation, so the question names "txt" exactly as
  // kQuestionForTxt.
  click("chkAddhtml");
  prompter_.answers.push_back(MessageAnswer::No);
  click("cmdOK");
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(prompter_.boxes[0].text, kQuestionForTxt);
}

TEST_F(OptionsDialogTest, EnterActsAsOk) {
  focus("chkReadOnly");
  // Return in a check box closes the dialog, as OK does.
  QTest::keyClick(child("chkReadOnly"), Qt::Key_Return);
  EXPECT_FALSE(dialog_->isVisible());
}

TEST_F(OptionsDialogTest, EscapeActsAsOk) {
  click("chkAddhtml");
  prompter_.answers.push_back(MessageAnswer::Yes);
  // Escape also goes through OK's question: with the queued Yes the extension becomes "htm" and
  // the dialog closes.
  QTest::keyClick(dialog_.get(), Qt::Key_Escape);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(options_.text(Option::fileExtension), "htm");
}

TEST_F(OptionsDialogTest, KeepsItsPageAndStateWhileHidden) {
  // The page and a changed box must both survive hiding and showing again: showDialog does not
  // reset them.
  tabs()->setCurrentIndex(2);
  click("chkReadOnly");
  click("cmdOK");
  ASSERT_FALSE(dialog_->isVisible());
  dialog_->showDialog();
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(tabs()->currentIndex(), 2);
  EXPECT_FALSE(checked("chkReadOnly"));
}

// ---- Reset ----

TEST_F(OptionsDialogTest, ResetRestoresEveryDefaultButTheTwoMenuFlags) {
  // These two flags are set to non-default values before Reset, since Reset must keep them.
  options_.set(Option::saveSettingsOnExit, "True");
  options_.set(Option::showToolTips, "False");
  for (const char* box : {"chkIncludeDate", "chkIncludeSender", "chkCollapseIllegal", "chkAddhtml",
                          "chkKeepXMailer", "chkKeepEntireHeader", "chkAllDatedMessages",
                          "chkCopyxattachments", "chkReadOnly", "optBlanklinefound"})
    click(box);
  options_.set(Option::subjectLength, "12");
  options_.set(Option::fileExtension, "msg");
  options_.set(Option::senderEnclosure, "dashes");
  options_.set(Option::htmlHeadingLevel, "2");
  options_.set(Option::startYear, "1999");
  options_.set(Option::userField1, "X-Priority");
  // Made to differ from the include-sender box on purpose, so the comparison below shows Reset
  // restores stored enabled states too.
  options_.set(Option::senderEnclosureEnabled,
               "True");  // as a stored state may differ from inclsend
  tabs()->setCurrentIndex(1);

  click("cmdReset");

  // A fresh set holding only the two kept flags stands for "every default except those two".
  OptionSet defaults;
  defaults.set(Option::saveSettingsOnExit, "True");
  defaults.set(Option::showToolTips, "False");
  EXPECT_TRUE(options_ == defaults);
  expectControlsShowTheOptionSet();
  for (const char* name : {"cmbDateEnclose", "Label11", "chkDateFirst", "chkThread", "chkETFtoHTML",
                           "cmbHTMLHeadingLevel", "Text1_0", "lblDateRange"})
    EXPECT_FALSE(enabled(name)) << name;
  for (const char* name : {"cmbSenderEnclose", "chkSenderFirst", "cmbAlternateCharacter",
                           "chkcollapseETF", "chkKeepDate", "txtUserField_0"})
    EXPECT_TRUE(enabled(name)) << name;
  // Reset neither closes the dialog nor changes its page, and shows no message.
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(tabs()->currentIndex(), 1);
  EXPECT_TRUE(prompter_.boxes.empty());
}

// ---- The toolbar's format commands ----

TEST_F(OptionsDialogTest, StoreAsHypertextGoesThroughTheControls) {
  // Stripping is turned on first, so storeAsHypertext must clear it through the same exclusion
  // rule the click uses.
  click("chkcollapseETF");
  QSignalSpy spy(dialog_.get(), &OptionsDialog::optionChanged);
  dialog_->storeAsHypertext();
  EXPECT_EQ(options_.text(Option::htmlOutput), "1");
  EXPECT_EQ(options_.text(Option::threadReplies), "1");
  EXPECT_EQ(options_.text(Option::fileExtension), "htm");
  EXPECT_EQ(options_.text(Option::stripEnrichedText), "0");
  expectControlsShowTheOptionSet();
  EXPECT_TRUE(enabled("chkThread"));
  EXPECT_FALSE(enabled("chkcollapseETF"));
  EXPECT_GE(spy.count(), 1);
  // The first signal must be htmlOutput; further ones, such as the cleared stripping field, are
  // allowed by the lower bound.
  EXPECT_EQ(spy.at(0).at(0).value<Option>(), Option::htmlOutput);
}

TEST_F(OptionsDialogTest, StoreAsTextGoesThroughTheControls) {
  // Starting from the hypertext state means every field storeAsText sets must change, so each
  // comparison below reflects an actual change.
  dialog_->storeAsHypertext();
  dialog_->storeAsText();
  EXPECT_EQ(options_.text(Option::htmlOutput), "0");
  EXPECT_EQ(options_.text(Option::threadReplies), "0");
  EXPECT_EQ(options_.text(Option::fileExtension), "txt");
  EXPECT_EQ(options_.text(Option::stripEnrichedText), "1");
  expectControlsShowTheOptionSet();
  EXPECT_TRUE(enabled("chkcollapseETF"));
  EXPECT_FALSE(enabled("chkThread"));
  EXPECT_TRUE(prompter_.boxes.empty());
}

}  // namespace
}  // namespace parlune
