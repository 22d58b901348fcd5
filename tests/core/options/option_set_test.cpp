// Tests of the option set: the field table, the defaults, the rules that tie
// fields together, the reset, the listener and the conversion of stored texts.
#include "core/options/option_set.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/recording_observer.h"

namespace parlune {
namespace {

using ::parlune::test::PrintTo;

using test::RecordingObserver;

// Names parameterised cases by their `name` field.
struct CaseName {
  // Returns the case's own name, so each instance of a parameterised suite is reported by that
  // name instead of by its index.
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& c) const {
    return c.param.name;
  }
};

// One expected row of the field table: the stored key, the kind that decides which texts the field
// accepts, and the program default as text. The rows of kFields must follow the Option enum order,
// because At maps a row index straight to an Option.
struct FieldRow {
  const char* key;
  OptionKind kind;
  const char* defaultValue;
};

using K = OptionKind;

// Every field in key order with its kind and program default.
const std::vector<FieldRow> kFields = {
    {"saveonexit", K::Flag, "False"},
    {"tooltips", K::Flag, "True"},
    {"trun", K::FreeText, "50"},
    {"inclsend", K::Check, "1"},
    {"sendencl", K::Choice, "parenthesis"},
    {"sendenab", K::Flag, "True"},
    {"label12enab", K::Flag, "True"},
    {"usefriend", K::Check, "1"},
    {"usefriendenab", K::Flag, "True"},
    {"deledoma", K::Check, "0"},
    {"deledomaenab", K::Flag, "True"},
    {"incldate", K::Check, "0"},
    {"dateencl", K::Choice, "brackets"},
    {"dateenclenab", K::Flag, "False"},
    {"label11enab", K::Flag, "False"},
    {"chanfiledate", K::Check, "1"},
    {"stattext", K::Choice, "Exceptions and Concerns"},
    {"extetext", K::FreeText, "txt"},
    {"warnconv", K::FreeText, "2000"},
    {"keephead", K::Check, "0"},
    {"copyxatt", K::Check, "0"},
    {"copyrecatt", K::Check, "1"},
    {"altechar", K::Choice, "blanks"},
    {"datefrst", K::Check, "0"},
    {"sendfrst", K::Check, "0"},
    {"usemmddyy", K::Check, "0"},
    {"collille", K::Check, "0"},
    {"statline", K::Flag, "True"},
    {"blankline", K::Flag, "False"},
    {"addhtml", K::Check, "0"},
    {"thread", K::Check, "1"},
    {"readonly", K::Check, "1"},
    {"collapseETF", K::Check, "0"},
    {"ETFtoHTML", K::Check, "1"},
    {"HTMLheadlevel", K::Choice, "4"},
    {"alldates", K::Check, "1"},
    {"smonth", K::FreeText, "1"},
    {"sday", K::FreeText, "1"},
    {"syear", K::FreeText, "1980"},
    {"emonth", K::FreeText, "1"},
    {"eday", K::FreeText, "1"},
    {"eyear", K::FreeText, "2001"},
    {"keepdate", K::Check, "1"},
    {"keepto", K::Check, "1"},
    {"keepfrom", K::Check, "1"},
    {"keepsubject", K::Check, "1"},
    {"keepcc", K::Check, "1"},
    {"keepxsender", K::Check, "0"},
    {"keepxmailer", K::Check, "0"},
    {"userfield0", K::FreeText, ""},
    {"userfield1", K::FreeText, ""},
    {"userfield2", K::FreeText, ""},
    {"unixfrom", K::Check, "0"},
    {"decodemime", K::Check, "0"},
    {"makeindex", K::Check, "0"},
    {"writeeml", K::Check, "0"},
    {"writepdf", K::Check, "0"},
};

// Turns a position in kFields into an Option by a cast. This holds only while the enum lists its
// values in the same key order, which KeysKindsAndDefaultsInKeyOrder checks through OptionByKey.
Option At(std::size_t index) { return static_cast<Option>(index); }

// Copies the item list of a field into a vector, so it can be compared with EXPECT_EQ against a
// literal list.
std::vector<std::string> Items(Option option) {
  auto items = InfoOf(option).items;
  return {items.begin(), items.end()};
}

// Records each change with the field's text at the moment it is told.
class RecordingListener : public OptionListener {
 public:
  // Keeps a reference to the set it listens to, so the set must outlive the listener.
  explicit RecordingListener(const OptionSet& options) : options_(options) {}
  // Reads the field's text at the moment of the call, so each recorded pair shows what the set
  // held when it notified. RangeReplacementIsNotifiedAfterTheBadValue relies on this to see the
  // rejected value before its replacement.
  void optionChanged(Option option) override {
    changes.emplace_back(std::string(InfoOf(option).key), options_.text(option));
  }
  // Each change as key and text, in notification order. Tests clear it to look only at the changes
  // of later calls.
  std::vector<std::pair<std::string, std::string>> changes;

 private:
  const OptionSet& options_;
};

// Fixture whose set reports its messages to alerts and its changes to listener, both wired in the
// constructor before any test body runs.
class OptionSetTest : public testing::Test {
 protected:
  OptionSetTest() {
    options.setAlerts(&alerts);
    options.setListener(&listener);
  }
  OptionSet options;
  RecordingObserver alerts;
  // Members are built in declaration order, so this binds to an already constructed set. setAlerts
  // and setListener run in the constructor body, after every member exists.
  RecordingListener listener{options};
};

// Walks every row of kFields against the table: key, kind, default, the text a fresh set holds,
// the reverse lookup by key, and that only choice fields carry items. The size check runs first so
// that At never goes past kOptionCount.
TEST(OptionTableTest, KeysKindsAndDefaultsInKeyOrder) {
  ASSERT_EQ(kFields.size(), kOptionCount);
  OptionSet options;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    SCOPED_TRACE(kFields[i].key);
    const OptionInfo& info = InfoOf(At(i));
    EXPECT_EQ(info.key, kFields[i].key);
    EXPECT_EQ(info.kind, kFields[i].kind);
    EXPECT_EQ(info.defaultValue, kFields[i].defaultValue);
    EXPECT_EQ(options.text(At(i)), kFields[i].defaultValue);
    EXPECT_EQ(OptionByKey(kFields[i].key), At(i));
    EXPECT_EQ(info.items.empty(), info.kind != OptionKind::Choice);
  }
}

// Lookup compares keys exactly. The mixed-case collapseETF is found only in its own spelling, and
// unknown or empty keys give nullopt.
TEST(OptionTableTest, KeysAreCaseSensitive) {
  EXPECT_EQ(OptionByKey("collapseETF"), Option::stripEnrichedText);
  EXPECT_EQ(OptionByKey("collapseetf"), std::nullopt);
  EXPECT_EQ(OptionByKey("Inclsend"), std::nullopt);
  EXPECT_EQ(OptionByKey(""), std::nullopt);
}

// Both enclosure fields share one list of six items. The extension suggestions are a separate
// list; its (no extension) entry passes the extension rule unchanged.
TEST(OptionTableTest, ChoiceListsAndExtensionSuggestions) {
  const std::vector<std::string> enclosures = {"(nothing)",    "parenthesis", "brackets",
                                               "curly braces", "dashes",      "underlines"};
  EXPECT_EQ(Items(Option::senderEnclosure), enclosures);
  EXPECT_EQ(Items(Option::dateEnclosure), enclosures);
  EXPECT_EQ(Items(Option::illegalCharSubstitute),
            (std::vector<std::string>{"blanks", "underlines", "dashes"}));
  EXPECT_EQ(Items(Option::htmlHeadingLevel), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Items(Option::statusDetail),
            (std::vector<std::string>{"Exceptions and Concerns", "Everything"}));
  auto suggestions = ExtensionSuggestions();
  EXPECT_EQ(std::vector<std::string>(suggestions.begin(), suggestions.end()),
            (std::vector<std::string>{"txt", "asc", "e-mail", "doc", "fil", "msg", "htm", "html",
                                      "(no extension)"}));
}

// A check is on when its digit text is non-zero, and a flag when its text is True. setOn writes
// each kind in its own form: True for a flag, 1 for a check.
TEST(OptionSetIsOnTest, ChecksAndFlags) {
  OptionSet options;
  EXPECT_TRUE(options.isOn(Option::includeSender));
  EXPECT_FALSE(options.isOn(Option::includeDate));
  EXPECT_TRUE(options.isOn(Option::showToolTips));
  EXPECT_FALSE(options.isOn(Option::saveSettingsOnExit));
  options.setOn(Option::saveSettingsOnExit, true);
  EXPECT_EQ(options.text(Option::saveSettingsOnExit), "True");
  options.setOn(Option::keepEntireHeader, true);
  EXPECT_EQ(options.text(Option::keepEntireHeader), "1");
  options.set(Option::keepEntireHeader, "2");  // any non-zero check value counts as on
  EXPECT_TRUE(options.isOn(Option::keepEntireHeader));
}

// Each text equals the field's current default, so nothing changes: the listener gets no call and
// the range and extension rules give no message.
TEST_F(OptionSetTest, SettingTheCurrentValueDoesNothing) {
  options.set(Option::subjectLength, "50");
  options.set(Option::copyReceivedAttachments, "1");
  options.set(Option::statusLineEndsHeader, "True");
  options.set(Option::fileExtension, "txt");
  EXPECT_TRUE(listener.changes.empty());
  EXPECT_TRUE(alerts.calls.empty());
}

// The two attachment checks never end both 0. Clearing copyrecatt while copyxatt is 0 sets
// copyxatt to 1, and clearing copyxatt then sets copyrecatt back to 1.
TEST_F(OptionSetTest, ClearingOneAttachmentCheckWhileTheOtherIsClearSetsTheOther) {
  options.set(Option::copyReceivedAttachments, "0");  // copyxatt is 0 by default
  EXPECT_EQ(options.text(Option::copyReceivedAttachments), "0");
  EXPECT_EQ(options.text(Option::copyTransmittedAttachments), "1");

  options.set(Option::copyTransmittedAttachments, "0");
  EXPECT_EQ(options.text(Option::copyTransmittedAttachments), "0");
  EXPECT_EQ(options.text(Option::copyReceivedAttachments), "1");
}

// The other check is set only when it was 0, so clearing one while the other is 1 leaves the other
// as it is.
TEST_F(OptionSetTest, ClearingOneAttachmentCheckWhileTheOtherIsSetLeavesIt) {
  options.set(Option::copyTransmittedAttachments, "1");
  options.set(Option::copyReceivedAttachments, "0");
  EXPECT_EQ(options.text(Option::copyTransmittedAttachments), "1");
  EXPECT_EQ(options.text(Option::copyReceivedAttachments), "0");
  options.set(Option::copyReceivedAttachments, "1");
  options.set(Option::copyTransmittedAttachments, "0");
  EXPECT_EQ(options.text(Option::copyReceivedAttachments), "1");
}

// Setting addhtml to 1 clears collapseETF. Setting addhtml back to 0 leaves collapseETF at 0
// rather than restoring it.
TEST_F(OptionSetTest, AnyChangeOfHtmlClearsStripping) {
  options.set(Option::stripEnrichedText, "1");
  options.set(Option::htmlOutput, "1");
  EXPECT_EQ(options.text(Option::htmlOutput), "1");
  EXPECT_EQ(options.text(Option::stripEnrichedText), "0");
  options.set(Option::htmlOutput, "0");
  EXPECT_EQ(options.text(Option::stripEnrichedText), "0");
}

// The reverse rule acts when stripping goes on: addhtml is set to 0 and stripping keeps its new 1.
TEST_F(OptionSetTest, TurningStrippingOnTurnsHtmlOffAndStaysOn) {
  options.set(Option::htmlOutput, "1");
  // Drops the change caused by setting addhtml, so only the changes of the next call are compared.
  listener.changes.clear();
  options.set(Option::stripEnrichedText, "1");
  EXPECT_EQ(options.text(Option::stripEnrichedText), "1");
  EXPECT_EQ(options.text(Option::htmlOutput), "0");
  // The shell swaps the toolbar pictures on every change of addhtml.
  EXPECT_EQ(listener.changes, (std::vector<std::pair<std::string, std::string>>{
                                  {"collapseETF", "1"}, {"addhtml", "0"}}));
}

// Going back to text output sets addhtml 0 before collapseETF 1. The clearing rule of addhtml has
// already run, so stripping ends at 1 with addhtml still 0.
TEST_F(OptionSetTest, ToolbarTextButtonSequence) {
  options.set(Option::htmlOutput, "1");
  options.set(Option::threadReplies, "1");
  options.set(Option::fileExtension, "htm");

  options.set(Option::htmlOutput, "0");
  options.set(Option::threadReplies, "0");
  options.set(Option::fileExtension, "txt");
  options.set(Option::stripEnrichedText, "1");
  EXPECT_EQ(options.text(Option::htmlOutput), "0");
  EXPECT_EQ(options.text(Option::threadReplies), "0");
  EXPECT_EQ(options.text(Option::fileExtension), "txt");
  EXPECT_EQ(options.text(Option::stripEnrichedText), "1");
}

// statline and blankline act as a pair. Setting either True sets the other False, and setting
// either False sets the other True.
TEST_F(OptionSetTest, ExactlyOneHeaderEndIsTrue) {
  options.set(Option::blankLineEndsHeader, "True");
  EXPECT_EQ(options.text(Option::statusLineEndsHeader), "False");
  options.set(Option::statusLineEndsHeader, "True");
  EXPECT_EQ(options.text(Option::blankLineEndsHeader), "False");
  // Clearing one makes the other True, so both are never False.
  options.set(Option::statusLineEndsHeader, "False");
  EXPECT_EQ(options.text(Option::blankLineEndsHeader), "True");
  options.set(Option::blankLineEndsHeader, "False");
  EXPECT_EQ(options.text(Option::statusLineEndsHeader), "True");
}

// inclsend drives the four sender enabled flags and incldate the two date flags, turning 0 into
// False and 1 into True. The flags can then be changed alone without touching the check that
// drives them.
TEST_F(OptionSetTest, IncludeSenderAndDateSetTheEnabledStates) {
  options.set(Option::includeSender, "0");
  for (Option o : {Option::senderEnclosureEnabled, Option::senderEnclosureLabelEnabled,
                   Option::useFriendlyNameEnabled, Option::deleteDomainEnabled})
    EXPECT_EQ(options.text(o), "False") << InfoOf(o).key;
  options.set(Option::includeDate, "1");
  EXPECT_EQ(options.text(Option::dateEnclosureEnabled), "True");
  EXPECT_EQ(options.text(Option::dateEnclosureLabelEnabled), "True");

  // The enabled states can be set on their own afterwards (the load does so).
  options.set(Option::dateEnclosureEnabled, "False");
  EXPECT_EQ(options.text(Option::dateEnclosureEnabled), "False");
  EXPECT_EQ(options.text(Option::includeDate), "1");

  options.set(Option::includeSender, "1");
  options.set(Option::includeDate, "0");
  EXPECT_EQ(options.text(Option::senderEnclosureEnabled), "True");
  EXPECT_EQ(options.text(Option::deleteDomainEnabled), "True");
  EXPECT_EQ(options.text(Option::dateEnclosureLabelEnabled), "False");
}

// One range case: the text set, the text expected afterwards, and how many beep-and-box pairs the
// alerts must record.
struct RangeCase {
  const char* name;
  Option field;
  std::string value;
  std::string expected;
  int messages;
};

// Joins the wired fixture with the parameter, so each range case has alerts and a listener
// attached.
class RangeRuleTest : public OptionSetTest, public testing::WithParamInterface<RangeCase> {};

// Example: Trun256 sets 256 on trun, which is above 255. The field ends as 50, and alerts record
// one beep followed by one message box.
TEST_P(RangeRuleTest, OutOfRangeNumberIsReplacedAfterOneMessage) {
  const RangeCase& c = GetParam();
  options.set(c.field, c.value);
  EXPECT_EQ(options.text(c.field), c.expected);
  // Each numeric field has its own message and bounds: trun accepts 1 to 255, warnconv 1 to
  // 999999.
  std::string message = c.field == Option::subjectLength
                            ? "Value must be a number between 1 and 255"
                            : "Value must be a number between 1 and 999999";
  // The recording observer keeps both kinds of call in one list, so the expected order is beep
  // then box for each message.
  std::vector<std::string> expectedCalls;
  for (int i = 0; i < c.messages; ++i) {
    expectedCalls.push_back("beep()");
    expectedCalls.push_back("optionBox(" + message + ")");
  }
  EXPECT_EQ(alerts.calls, expectedCalls);
}

// Rejected texts take a replacement: 50 for trun, and 1000 for warnconv, which is not its default
// of 2000. The bound values themselves are kept. TrunKeptAsTyped shows that a text with a leading
// blank and trailing letters is kept as typed with no message.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeRuleTest,
    testing::Values(RangeCase{"TrunEmpty", Option::subjectLength, "", "50", 1},
                    RangeCase{"TrunZero", Option::subjectLength, "0", "50", 1},
                    RangeCase{"Trun256", Option::subjectLength, "256", "50", 1},
                    RangeCase{"TrunText", Option::subjectLength, "abc", "50", 1},
                    RangeCase{"TrunNegative", Option::subjectLength, "-5", "50", 1},
                    RangeCase{"TrunBelowOne", Option::subjectLength, "0.5", "50", 1},
                    RangeCase{"Trun255", Option::subjectLength, "255", "255", 0},
                    RangeCase{"Trun1", Option::subjectLength, "1", "1", 0},
                    RangeCase{"TrunKeptAsTyped", Option::subjectLength, " 30x", " 30x", 0},
                    RangeCase{"Warnconv1000000", Option::sizeWarningK, "1000000", "1000", 1},
                    RangeCase{"WarnconvZero", Option::sizeWarningK, "0", "1000", 1},
                    RangeCase{"WarnconvEmpty", Option::sizeWarningK, "", "1000", 1},
                    RangeCase{"Warnconv999999", Option::sizeWarningK, "999999", "999999", 0},
                    RangeCase{"Warnconv1", Option::sizeWarningK, "1", "1", 0}),
    CaseName());

// The bad value is stored and notified first, then replaced and notified again, so the listener
// sees 300 before 50.
TEST_F(OptionSetTest, RangeReplacementIsNotifiedAfterTheBadValue) {
  options.set(Option::subjectLength, "300");
  EXPECT_EQ(listener.changes,
            (std::vector<std::pair<std::string, std::string>>{{"trun", "300"}, {"trun", "50"}}));
}

// A set with no alerts attached still applies every replacement, only without beeps or boxes.
TEST_F(OptionSetTest, RangeRulesWithoutAlertsAreSilent) {
  OptionSet quiet;
  quiet.set(Option::subjectLength, "0");
  quiet.set(Option::sizeWarningK, "0");
  quiet.set(Option::fileExtension, "a.b");
  EXPECT_EQ(quiet.text(Option::subjectLength), "50");
  EXPECT_EQ(quiet.text(Option::sizeWarningK), "1000");
  EXPECT_EQ(quiet.text(Option::fileExtension), "a b");
}

// One extension case: the text set, the text it becomes, and how many replaced characters each
// raise a message.
struct ExtensionCase {
  const char* name;
  std::string value;
  std::string expected;
  int messages;
};

class ExtensionRuleTest : public OptionSetTest,
                          public testing::WithParamInterface<ExtensionCase> {};

// Each invalid character becomes one blank and raises one beep and one box, so both counts equal
// the number of replaced characters.
TEST_P(ExtensionRuleTest, EachInvalidCharacterBecomesABlankWithItsOwnMessage) {
  const ExtensionCase& c = GetParam();
  options.set(Option::fileExtension, c.value);
  EXPECT_EQ(options.text(Option::fileExtension), c.expected);
  EXPECT_EQ(alerts.beeps, c.messages);
  EXPECT_EQ(alerts.boxes,
            std::vector<std::string>(
                c.messages, "option: Invalid characters will be removed from the extension"));
}

// The listed characters, control characters such as tab and DEL, and a non-ASCII byte are
// replaced. Hyphen, underscore, hash, tilde and blanks pass, as does the empty text.
// EveryListedCharacter turns its ten characters into ten blanks with ten messages.
INSTANTIATE_TEST_SUITE_P(
    Table, ExtensionRuleTest,
    testing::Values(ExtensionCase{"DotAndAsterisk", "a.b*c", "a b c", 2},
                    ExtensionCase{"EveryListedCharacter", "\\/:*?<>|\".", "          ", 10},
                    ExtensionCase{"ControlCharacters", "a\tb\x7f", "a b ", 2},
                    ExtensionCase{"HighByte", "m\xe9l", "m l", 1},
                    ExtensionCase{"NoExtensionSuggestion", "(no extension)", "(no extension)", 0},
                    ExtensionCase{"PrintablePunctuation", "e-mail_#1 ~", "e-mail_#1 ~", 0},
                    ExtensionCase{"Empty", "", "", 0}),
    CaseName());

// Replacement runs left to right, one character per change. So a.b*c is notified three times: as
// set, with the dot replaced, then with the asterisk replaced.
TEST_F(OptionSetTest, ExtensionReplacementsAreChangesOneAtATimeFromTheLeft) {
  options.set(Option::fileExtension, "a.b*c");
  EXPECT_EQ(listener.changes,
            (std::vector<std::pair<std::string, std::string>>{
                {"extetext", "a.b*c"}, {"extetext", "a b*c"}, {"extetext", "a b c"}}));
}

// A stored text of invalid characters must not take one nested call per character.
TEST(ExtensionRuleLongTest, LongRunOfInvalidCharactersIsHandled) {
  // Counts calls instead of recording their texts, so this many messages keep no strings.
  struct CountingAlerts : OptionAlerts {
    void beep() override { ++beeps; }
    void showOptionError(const std::string&) override { ++boxes; }
    int beeps = 0;
    int boxes = 0;
  } alerts;
  OptionSet options;
  options.setAlerts(&alerts);
  // With 100000 dots the result must be 100000 blanks, with one beep and one box per dot.
  const std::size_t length = 100000;
  options.set(Option::fileExtension, std::string(length, '.'));
  EXPECT_EQ(options.text(Option::fileExtension), std::string(length, ' '));
  EXPECT_EQ(alerts.boxes, static_cast<int>(length));
  EXPECT_EQ(alerts.beeps, static_cast<int>(length));
}

// Changes made by a rule are notified after the change that caused them: inclsend first, then its
// four enabled flags in key order. In the second part, addhtml 1 is notified before the
// collapseETF 0 it causes.
TEST_F(OptionSetTest, ListenerHearsRuleChangesAfterTheChangeThatCausedThem) {
  options.set(Option::includeSender, "0");
  EXPECT_EQ(listener.changes,
            (std::vector<std::pair<std::string, std::string>>{{"inclsend", "0"},
                                                              {"sendenab", "False"},
                                                              {"label12enab", "False"},
                                                              {"usefriendenab", "False"},
                                                              {"deledomaenab", "False"}}));
  listener.changes.clear();
  options.set(Option::stripEnrichedText, "1");
  options.set(Option::htmlOutput, "1");
  EXPECT_EQ(listener.changes, (std::vector<std::pair<std::string, std::string>>{
                                  {"collapseETF", "1"}, {"addhtml", "1"}, {"collapseETF", "0"}}));
}

// saveonexit and tooltips, the first two rows, keep their values across the reset. Every row from
// index 2 on returns to its default.
TEST_F(OptionSetTest, ResetRestoresEveryDefaultButSaveOnExitAndToolTips) {
  // Move every field away from its default.
  options.set(Option::saveSettingsOnExit, "True");
  options.set(Option::showToolTips, "False");
  options.set(Option::subjectLength, "20");
  options.set(Option::includeSender, "0");
  options.set(Option::senderEnclosure, "dashes");
  options.set(Option::useFriendlyName, "0");
  options.set(Option::deleteDomain, "1");
  options.set(Option::includeDate, "1");
  options.set(Option::dateEnclosure, "(nothing)");
  options.set(Option::setFileDates, "0");
  options.set(Option::statusDetail, "Everything");
  options.set(Option::fileExtension, "doc");
  options.set(Option::sizeWarningK, "10");
  options.set(Option::keepEntireHeader, "1");
  options.set(Option::copyTransmittedAttachments, "1");
  options.set(Option::copyReceivedAttachments, "0");
  options.set(Option::illegalCharSubstitute, "dashes");
  for (Option o :
       {Option::dateFirst, Option::senderFirst, Option::monthDayYear, Option::collapseIllegal})
    options.set(o, "1");
  options.set(Option::blankLineEndsHeader, "True");
  options.set(Option::htmlOutput, "1");
  options.set(Option::threadReplies, "0");
  options.set(Option::readOnlyFiles, "0");
  options.set(Option::enrichedToHtml, "0");
  options.set(Option::htmlHeadingLevel, "1");
  options.set(Option::allDates, "0");
  for (Option o : {Option::startMonth, Option::startDay, Option::startYear, Option::endMonth,
                   Option::endDay, Option::endYear})
    options.set(o, "7");
  for (Option o :
       {Option::keepDate, Option::keepTo, Option::keepFrom, Option::keepSubject, Option::keepCc})
    options.set(o, "0");
  options.set(Option::keepXSender, "1");
  options.set(Option::keepXMailer, "1");
  options.set(Option::userField0, "X-A:");
  options.set(Option::userField1, "X-B:");
  options.set(Option::userField2, "X-C:");
  for (Option o : {Option::unixSeparators, Option::decodeMime, Option::indexPages, Option::writeEml,
                   Option::writePdf})
    options.set(o, "1");
  // Confirms that setup moved each field from index 2 on away from its default, so the check after
  // the reset is meaningful. collapseETF is skipped because addhtml 1 has cleared it back to its
  // default of 0.
  for (std::size_t i = 2; i < kFields.size(); ++i) {
    if (At(i) == Option::stripEnrichedText)
      continue;  // cleared by addhtml 1: tested in its own case
    ASSERT_NE(options.text(At(i)), kFields[i].defaultValue) << kFields[i].key;
  }

  // All defaults are inside their ranges, so the reset raises no beep.
  options.resetToDefaults();
  EXPECT_EQ(options.text(Option::saveSettingsOnExit), "True");
  EXPECT_EQ(options.text(Option::showToolTips), "False");
  for (std::size_t i = 2; i < kFields.size(); ++i)
    EXPECT_EQ(options.text(At(i)), kFields[i].defaultValue) << kFields[i].key;
  EXPECT_EQ(alerts.beeps, 0);
}

// Starts with collapseETF 1 and addhtml 0. After the reset the whole set must equal a fresh one,
// so no rule may leave any field off its default, the first two rows included.
TEST_F(OptionSetTest, ResetFromStrippingOnClearsIt) {
  options.set(Option::stripEnrichedText, "1");
  options.resetToDefaults();
  EXPECT_EQ(options, OptionSet());
}

// One conversion case: the field, the stored text, and either the converted text or nullopt when
// the field does not accept that form.
struct ConvertCase {
  const char* name;
  Option field;
  std::string stored;
  std::optional<std::string> expected;
};

// Needs no set, since conversion is tested as a free function.
class ConvertStoredValueTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertStoredValueTest, AcceptsOnlyTheFieldsForms) {
  EXPECT_EQ(ConvertStoredValue(GetParam().field, GetParam().stored), GetParam().expected);
}

// Marks the cases where conversion fails.
const std::optional<std::string> kFails = std::nullopt;

// Checks accept numbers that round to 0 or 1 after trimming blanks, including decimal and &H
// forms, and give 0 or 1. Flags accept True, False or any number, with zero giving False and
// others True. Choices need an exact item of their own list. Free text passes through without the
// range or extension rules.
INSTANTIATE_TEST_SUITE_P(
    Table, ConvertStoredValueTest,
    testing::Values(ConvertCase{"CheckZero", Option::keepEntireHeader, "0", "0"},
                    ConvertCase{"CheckOne", Option::keepEntireHeader, "1", "1"},
                    ConvertCase{"CheckBlanksAround", Option::keepEntireHeader, " 1 ", "1"},
                    ConvertCase{"CheckDecimalOne", Option::keepEntireHeader, "1.0", "1"},
                    ConvertCase{"CheckHexOne", Option::keepEntireHeader, "&H1", "1"},
                    ConvertCase{"CheckRoundsToOne", Option::keepEntireHeader, "0.6", "1"},
                    ConvertCase{"CheckTwo", Option::keepEntireHeader, "2", kFails},
                    ConvertCase{"CheckMinusOne", Option::keepEntireHeader, "-1", kFails},
                    ConvertCase{"CheckEmpty", Option::keepEntireHeader, "", kFails},
                    ConvertCase{"CheckText", Option::keepEntireHeader, "abc", kFails},
                    ConvertCase{"CheckTrailingText", Option::keepEntireHeader, "1x", kFails},
                    ConvertCase{"CheckFlagText", Option::keepEntireHeader, "True", kFails},
                    ConvertCase{"FlagTrue", Option::showToolTips, "True", "True"},
                    ConvertCase{"FlagFalse", Option::showToolTips, "False", "False"},
                    ConvertCase{"FlagOne", Option::statusLineEndsHeader, "1", "True"},
                    ConvertCase{"FlagZero", Option::blankLineEndsHeader, "0", "False"},
                    ConvertCase{"FlagMinusOne", Option::saveSettingsOnExit, "-1", "True"},
                    ConvertCase{"FlagOtherNumber", Option::saveSettingsOnExit, "2.5", "True"},
                    ConvertCase{"FlagLowerCase", Option::saveSettingsOnExit, "true", kFails},
                    ConvertCase{"FlagEmpty", Option::saveSettingsOnExit, "", kFails},
                    ConvertCase{"FlagText", Option::saveSettingsOnExit, "yes", kFails},
                    ConvertCase{"ChoiceItem", Option::senderEnclosure, "curly braces",
                                "curly braces"},
                    ConvertCase{"ChoiceOtherListsItem", Option::senderEnclosure, "blanks", kFails},
                    ConvertCase{"ChoiceCase", Option::senderEnclosure, "Brackets", kFails},
                    ConvertCase{"ChoiceBlank", Option::senderEnclosure, " brackets", kFails},
                    ConvertCase{"ChoiceEmpty", Option::statusDetail, "", kFails},
                    ConvertCase{"HeadingLevel", Option::htmlHeadingLevel, "5", "5"},
                    ConvertCase{"HeadingLevelSix", Option::htmlHeadingLevel, "6", kFails},
                    ConvertCase{"FreeEmpty", Option::subjectLength, "", ""},
                    ConvertCase{"FreeAnything", Option::subjectLength, "abc", "abc"},
                    ConvertCase{"FreeNotChecked", Option::fileExtension, "a.b", "a.b"}),
    CaseName());

}  // namespace
}  // namespace parlune
