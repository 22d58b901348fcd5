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
  template <class Case>
  std::string operator()(const testing::TestParamInfo<Case>& c) const {
    return c.param.name;
  }
};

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
};

Option At(std::size_t index) { return static_cast<Option>(index); }

std::vector<std::string> Items(Option option) {
  auto items = InfoOf(option).items;
  return {items.begin(), items.end()};
}

// Records each change with the field's text at the moment it is told.
class RecordingListener : public OptionListener {
 public:
  explicit RecordingListener(const OptionSet& options) : options_(options) {}
  void optionChanged(Option option) override {
    changes.emplace_back(std::string(InfoOf(option).key), options_.text(option));
  }
  std::vector<std::pair<std::string, std::string>> changes;

 private:
  const OptionSet& options_;
};

class OptionSetTest : public testing::Test {
 protected:
  OptionSetTest() {
    options.setAlerts(&alerts);
    options.setListener(&listener);
  }
  OptionSet options;
  RecordingObserver alerts;
  RecordingListener listener{options};
};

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

TEST(OptionTableTest, KeysAreCaseSensitive) {
  EXPECT_EQ(OptionByKey("collapseETF"), Option::collapseETF);
  EXPECT_EQ(OptionByKey("collapseetf"), std::nullopt);
  EXPECT_EQ(OptionByKey("Inclsend"), std::nullopt);
  EXPECT_EQ(OptionByKey(""), std::nullopt);
}

TEST(OptionTableTest, ChoiceListsAndExtensionSuggestions) {
  const std::vector<std::string> enclosures = {"(nothing)",    "parenthesis", "brackets",
                                               "curly braces", "dashes",      "underlines"};
  EXPECT_EQ(Items(Option::sendencl), enclosures);
  EXPECT_EQ(Items(Option::dateencl), enclosures);
  EXPECT_EQ(Items(Option::altechar), (std::vector<std::string>{"blanks", "underlines", "dashes"}));
  EXPECT_EQ(Items(Option::HTMLheadlevel), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Items(Option::stattext),
            (std::vector<std::string>{"Exceptions and Concerns", "Everything"}));
  auto suggestions = ExtensionSuggestions();
  EXPECT_EQ(std::vector<std::string>(suggestions.begin(), suggestions.end()),
            (std::vector<std::string>{"txt", "asc", "e-mail", "doc", "fil", "msg", "htm", "html",
                                      "(no extension)"}));
}

TEST(OptionSetIsOnTest, ChecksAndFlags) {
  OptionSet options;
  EXPECT_TRUE(options.isOn(Option::inclsend));
  EXPECT_FALSE(options.isOn(Option::incldate));
  EXPECT_TRUE(options.isOn(Option::tooltips));
  EXPECT_FALSE(options.isOn(Option::saveonexit));
  options.setOn(Option::saveonexit, true);
  EXPECT_EQ(options.text(Option::saveonexit), "True");
  options.setOn(Option::keephead, true);
  EXPECT_EQ(options.text(Option::keephead), "1");
  options.set(Option::keephead, "2");  // any non-zero check value counts as on
  EXPECT_TRUE(options.isOn(Option::keephead));
}

TEST_F(OptionSetTest, SettingTheCurrentValueDoesNothing) {
  options.set(Option::trun, "50");
  options.set(Option::copyrecatt, "1");
  options.set(Option::statline, "True");
  options.set(Option::extetext, "txt");
  EXPECT_TRUE(listener.changes.empty());
  EXPECT_TRUE(alerts.calls.empty());
}

TEST_F(OptionSetTest, ClearingOneAttachmentCheckWhileTheOtherIsClearSetsTheOther) {
  options.set(Option::copyrecatt, "0");  // copyxatt is 0 by default
  EXPECT_EQ(options.text(Option::copyrecatt), "0");
  EXPECT_EQ(options.text(Option::copyxatt), "1");

  options.set(Option::copyxatt, "0");
  EXPECT_EQ(options.text(Option::copyxatt), "0");
  EXPECT_EQ(options.text(Option::copyrecatt), "1");
}

TEST_F(OptionSetTest, ClearingOneAttachmentCheckWhileTheOtherIsSetLeavesIt) {
  options.set(Option::copyxatt, "1");
  options.set(Option::copyrecatt, "0");
  EXPECT_EQ(options.text(Option::copyxatt), "1");
  EXPECT_EQ(options.text(Option::copyrecatt), "0");
  options.set(Option::copyrecatt, "1");
  options.set(Option::copyxatt, "0");
  EXPECT_EQ(options.text(Option::copyrecatt), "1");
}

TEST_F(OptionSetTest, AnyChangeOfHtmlClearsStripping) {
  options.set(Option::collapseETF, "1");
  options.set(Option::addhtml, "1");
  EXPECT_EQ(options.text(Option::addhtml), "1");
  EXPECT_EQ(options.text(Option::collapseETF), "0");
  options.set(Option::addhtml, "0");
  EXPECT_EQ(options.text(Option::collapseETF), "0");
}

TEST_F(OptionSetTest, TurningStrippingOnTurnsHtmlOffAndStaysOn) {
  options.set(Option::addhtml, "1");
  listener.changes.clear();
  options.set(Option::collapseETF, "1");
  EXPECT_EQ(options.text(Option::collapseETF), "1");
  EXPECT_EQ(options.text(Option::addhtml), "0");
  // The shell swaps the toolbar pictures on every change of addhtml.
  EXPECT_EQ(listener.changes, (std::vector<std::pair<std::string, std::string>>{
                                  {"collapseETF", "1"}, {"addhtml", "0"}}));
}

TEST_F(OptionSetTest, ToolbarTextButtonSequence) {
  options.set(Option::addhtml, "1");
  options.set(Option::thread, "1");
  options.set(Option::extetext, "htm");

  options.set(Option::addhtml, "0");
  options.set(Option::thread, "0");
  options.set(Option::extetext, "txt");
  options.set(Option::collapseETF, "1");
  EXPECT_EQ(options.text(Option::addhtml), "0");
  EXPECT_EQ(options.text(Option::thread), "0");
  EXPECT_EQ(options.text(Option::extetext), "txt");
  EXPECT_EQ(options.text(Option::collapseETF), "1");
}

TEST_F(OptionSetTest, ExactlyOneHeaderEndIsTrue) {
  options.set(Option::blankline, "True");
  EXPECT_EQ(options.text(Option::statline), "False");
  options.set(Option::statline, "True");
  EXPECT_EQ(options.text(Option::blankline), "False");
  // Clearing one makes the other True, so both are never False.
  options.set(Option::statline, "False");
  EXPECT_EQ(options.text(Option::blankline), "True");
  options.set(Option::blankline, "False");
  EXPECT_EQ(options.text(Option::statline), "True");
}

TEST_F(OptionSetTest, IncludeSenderAndDateSetTheEnabledStates) {
  options.set(Option::inclsend, "0");
  for (Option o :
       {Option::sendenab, Option::label12enab, Option::usefriendenab, Option::deledomaenab})
    EXPECT_EQ(options.text(o), "False") << InfoOf(o).key;
  options.set(Option::incldate, "1");
  EXPECT_EQ(options.text(Option::dateenclenab), "True");
  EXPECT_EQ(options.text(Option::label11enab), "True");

  // The enabled states can be set on their own afterwards (the load does so).
  options.set(Option::dateenclenab, "False");
  EXPECT_EQ(options.text(Option::dateenclenab), "False");
  EXPECT_EQ(options.text(Option::incldate), "1");

  options.set(Option::inclsend, "1");
  options.set(Option::incldate, "0");
  EXPECT_EQ(options.text(Option::sendenab), "True");
  EXPECT_EQ(options.text(Option::deledomaenab), "True");
  EXPECT_EQ(options.text(Option::label11enab), "False");
}

struct RangeCase {
  const char* name;
  Option field;
  std::string value;
  std::string expected;
  int messages;
};

class RangeRuleTest : public OptionSetTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(RangeRuleTest, OutOfRangeNumberIsReplacedAfterOneMessage) {
  const RangeCase& c = GetParam();
  options.set(c.field, c.value);
  EXPECT_EQ(options.text(c.field), c.expected);
  std::string message = c.field == Option::trun ? "Value must be a number between 1 and 255"
                                                : "Value must be a number between 1 and 999999";
  std::vector<std::string> expectedCalls;
  for (int i = 0; i < c.messages; ++i) {
    expectedCalls.push_back("beep()");
    expectedCalls.push_back("optionBox(" + message + ")");
  }
  EXPECT_EQ(alerts.calls, expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RangeRuleTest,
    testing::Values(RangeCase{"TrunEmpty", Option::trun, "", "50", 1},
                    RangeCase{"TrunZero", Option::trun, "0", "50", 1},
                    RangeCase{"Trun256", Option::trun, "256", "50", 1},
                    RangeCase{"TrunText", Option::trun, "abc", "50", 1},
                    RangeCase{"TrunNegative", Option::trun, "-5", "50", 1},
                    RangeCase{"TrunBelowOne", Option::trun, "0.5", "50", 1},
                    RangeCase{"Trun255", Option::trun, "255", "255", 0},
                    RangeCase{"Trun1", Option::trun, "1", "1", 0},
                    RangeCase{"TrunKeptAsTyped", Option::trun, " 30x", " 30x", 0},
                    RangeCase{"Warnconv1000000", Option::warnconv, "1000000", "1000", 1},
                    RangeCase{"WarnconvZero", Option::warnconv, "0", "1000", 1},
                    RangeCase{"WarnconvEmpty", Option::warnconv, "", "1000", 1},
                    RangeCase{"Warnconv999999", Option::warnconv, "999999", "999999", 0},
                    RangeCase{"Warnconv1", Option::warnconv, "1", "1", 0}),
    CaseName());

TEST_F(OptionSetTest, RangeReplacementIsNotifiedAfterTheBadValue) {
  options.set(Option::trun, "300");
  EXPECT_EQ(listener.changes,
            (std::vector<std::pair<std::string, std::string>>{{"trun", "300"}, {"trun", "50"}}));
}

TEST_F(OptionSetTest, RangeRulesWithoutAlertsAreSilent) {
  OptionSet quiet;
  quiet.set(Option::trun, "0");
  quiet.set(Option::warnconv, "0");
  quiet.set(Option::extetext, "a.b");
  EXPECT_EQ(quiet.text(Option::trun), "50");
  EXPECT_EQ(quiet.text(Option::warnconv), "1000");
  EXPECT_EQ(quiet.text(Option::extetext), "a b");
}

struct ExtensionCase {
  const char* name;
  std::string value;
  std::string expected;
  int messages;
};

class ExtensionRuleTest : public OptionSetTest,
                          public testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExtensionRuleTest, EachInvalidCharacterBecomesABlankWithItsOwnMessage) {
  const ExtensionCase& c = GetParam();
  options.set(Option::extetext, c.value);
  EXPECT_EQ(options.text(Option::extetext), c.expected);
  EXPECT_EQ(alerts.beeps, c.messages);
  EXPECT_EQ(alerts.boxes,
            std::vector<std::string>(
                c.messages, "option: Invalid characters will be removed from the extension"));
}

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

TEST_F(OptionSetTest, ExtensionReplacementsAreChangesOneAtATimeFromTheLeft) {
  options.set(Option::extetext, "a.b*c");
  EXPECT_EQ(listener.changes,
            (std::vector<std::pair<std::string, std::string>>{
                {"extetext", "a.b*c"}, {"extetext", "a b*c"}, {"extetext", "a b c"}}));
}

// A stored text of invalid characters must not take one nested call per character.
TEST(ExtensionRuleLongTest, LongRunOfInvalidCharactersIsHandled) {
  struct CountingAlerts : OptionAlerts {
    void beep() override { ++beeps; }
    void showOptionError(const std::string&) override { ++boxes; }
    int beeps = 0;
    int boxes = 0;
  } alerts;
  OptionSet options;
  options.setAlerts(&alerts);
  const std::size_t length = 100000;
  options.set(Option::extetext, std::string(length, '.'));
  EXPECT_EQ(options.text(Option::extetext), std::string(length, ' '));
  EXPECT_EQ(alerts.boxes, static_cast<int>(length));
  EXPECT_EQ(alerts.beeps, static_cast<int>(length));
}

TEST_F(OptionSetTest, ListenerHearsRuleChangesAfterTheChangeThatCausedThem) {
  options.set(Option::inclsend, "0");
  EXPECT_EQ(listener.changes,
            (std::vector<std::pair<std::string, std::string>>{{"inclsend", "0"},
                                                              {"sendenab", "False"},
                                                              {"label12enab", "False"},
                                                              {"usefriendenab", "False"},
                                                              {"deledomaenab", "False"}}));
  listener.changes.clear();
  options.set(Option::collapseETF, "1");
  options.set(Option::addhtml, "1");
  EXPECT_EQ(listener.changes, (std::vector<std::pair<std::string, std::string>>{
                                  {"collapseETF", "1"}, {"addhtml", "1"}, {"collapseETF", "0"}}));
}

TEST_F(OptionSetTest, ResetRestoresEveryDefaultButSaveOnExitAndToolTips) {
  // Move every field away from its default.
  options.set(Option::saveonexit, "True");
  options.set(Option::tooltips, "False");
  options.set(Option::trun, "20");
  options.set(Option::inclsend, "0");
  options.set(Option::sendencl, "dashes");
  options.set(Option::usefriend, "0");
  options.set(Option::deledoma, "1");
  options.set(Option::incldate, "1");
  options.set(Option::dateencl, "(nothing)");
  options.set(Option::chanfiledate, "0");
  options.set(Option::stattext, "Everything");
  options.set(Option::extetext, "doc");
  options.set(Option::warnconv, "10");
  options.set(Option::keephead, "1");
  options.set(Option::copyxatt, "1");
  options.set(Option::copyrecatt, "0");
  options.set(Option::altechar, "dashes");
  for (Option o : {Option::datefrst, Option::sendfrst, Option::usemmddyy, Option::collille})
    options.set(o, "1");
  options.set(Option::blankline, "True");
  options.set(Option::addhtml, "1");
  options.set(Option::thread, "0");
  options.set(Option::readonly, "0");
  options.set(Option::ETFtoHTML, "0");
  options.set(Option::HTMLheadlevel, "1");
  options.set(Option::alldates, "0");
  for (Option o :
       {Option::smonth, Option::sday, Option::syear, Option::emonth, Option::eday, Option::eyear})
    options.set(o, "7");
  for (Option o :
       {Option::keepdate, Option::keepto, Option::keepfrom, Option::keepsubject, Option::keepcc})
    options.set(o, "0");
  options.set(Option::keepxsender, "1");
  options.set(Option::keepxmailer, "1");
  options.set(Option::userfield0, "X-A:");
  options.set(Option::userfield1, "X-B:");
  options.set(Option::userfield2, "X-C:");
  for (Option o : {Option::unixfrom, Option::decodemime, Option::makeindex}) options.set(o, "1");
  for (std::size_t i = 2; i < kFields.size(); ++i) {
    if (At(i) == Option::collapseETF) continue;  // cleared by addhtml 1: tested in its own case
    ASSERT_NE(options.text(At(i)), kFields[i].defaultValue) << kFields[i].key;
  }

  options.resetToDefaults();
  EXPECT_EQ(options.text(Option::saveonexit), "True");
  EXPECT_EQ(options.text(Option::tooltips), "False");
  for (std::size_t i = 2; i < kFields.size(); ++i)
    EXPECT_EQ(options.text(At(i)), kFields[i].defaultValue) << kFields[i].key;
  EXPECT_EQ(alerts.beeps, 0);
}

TEST_F(OptionSetTest, ResetFromStrippingOnClearsIt) {
  options.set(Option::collapseETF, "1");
  options.resetToDefaults();
  EXPECT_EQ(options, OptionSet());
}

struct ConvertCase {
  const char* name;
  Option field;
  std::string stored;
  std::optional<std::string> expected;
};

class ConvertStoredValueTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertStoredValueTest, AcceptsOnlyTheFieldsForms) {
  EXPECT_EQ(ConvertStoredValue(GetParam().field, GetParam().stored), GetParam().expected);
}

const std::optional<std::string> kFails = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Table, ConvertStoredValueTest,
    testing::Values(ConvertCase{"CheckZero", Option::keephead, "0", "0"},
                    ConvertCase{"CheckOne", Option::keephead, "1", "1"},
                    ConvertCase{"CheckBlanksAround", Option::keephead, " 1 ", "1"},
                    ConvertCase{"CheckDecimalOne", Option::keephead, "1.0", "1"},
                    ConvertCase{"CheckHexOne", Option::keephead, "&H1", "1"},
                    ConvertCase{"CheckRoundsToOne", Option::keephead, "0.6", "1"},
                    ConvertCase{"CheckTwo", Option::keephead, "2", kFails},
                    ConvertCase{"CheckMinusOne", Option::keephead, "-1", kFails},
                    ConvertCase{"CheckEmpty", Option::keephead, "", kFails},
                    ConvertCase{"CheckText", Option::keephead, "abc", kFails},
                    ConvertCase{"CheckTrailingText", Option::keephead, "1x", kFails},
                    ConvertCase{"CheckFlagText", Option::keephead, "True", kFails},
                    ConvertCase{"FlagTrue", Option::tooltips, "True", "True"},
                    ConvertCase{"FlagFalse", Option::tooltips, "False", "False"},
                    ConvertCase{"FlagOne", Option::statline, "1", "True"},
                    ConvertCase{"FlagZero", Option::blankline, "0", "False"},
                    ConvertCase{"FlagMinusOne", Option::saveonexit, "-1", "True"},
                    ConvertCase{"FlagOtherNumber", Option::saveonexit, "2.5", "True"},
                    ConvertCase{"FlagLowerCase", Option::saveonexit, "true", kFails},
                    ConvertCase{"FlagEmpty", Option::saveonexit, "", kFails},
                    ConvertCase{"FlagText", Option::saveonexit, "yes", kFails},
                    ConvertCase{"ChoiceItem", Option::sendencl, "curly braces", "curly braces"},
                    ConvertCase{"ChoiceOtherListsItem", Option::sendencl, "blanks", kFails},
                    ConvertCase{"ChoiceCase", Option::sendencl, "Brackets", kFails},
                    ConvertCase{"ChoiceBlank", Option::sendencl, " brackets", kFails},
                    ConvertCase{"ChoiceEmpty", Option::stattext, "", kFails},
                    ConvertCase{"HeadingLevel", Option::HTMLheadlevel, "5", "5"},
                    ConvertCase{"HeadingLevelSix", Option::HTMLheadlevel, "6", kFails},
                    ConvertCase{"FreeEmpty", Option::trun, "", ""},
                    ConvertCase{"FreeAnything", Option::trun, "abc", "abc"},
                    ConvertCase{"FreeNotChecked", Option::extetext, "a.b", "a.b"}),
    CaseName());

}  // namespace
}  // namespace parlune
