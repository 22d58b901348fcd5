// Tests of message file naming: the date text, the per-run naming values, the
// name built from subject, date and sender, and the search for a free name in
// a real directory.
#include "core/engine/naming.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/fault_platform.h"
#include "support/recording_observer.h"
#include "support/temp_dir.h"

namespace parlune {
namespace {

using test::RecordingObserver;
using test::TempDir;

// Builds a DateParts with only year, month and day set, each narrowed to 16 bits; everything else
// stays as a default DateParts has it.
DateParts Date(int year, int month, int day) {
  DateParts d;
  d.year = static_cast<std::int16_t>(year);
  d.month = static_cast<std::int16_t>(month);
  d.day = static_cast<std::int16_t>(day);
  return d;
}

using test::CaseName;
using test::PrintTo;

// ---------------------------------------------------------------- date text

struct DateTextCase {
  const char* name;
  DateParts date;
  // True puts month and day before the two-digit year, as the MonthFirst cases show.
  bool usemmddyy;
  const char* expected;
};

class DateTextTest : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextTest, Formats) {
  EXPECT_EQ(FormatDateText(GetParam().date, GetParam().usemmddyy), GetParam().expected);
}

// From the table: the year keeps its last two digits, zero padded (2005 gives 05, 2000 gives 00).
// A number after a dash gets one leading blank, and a minus sign takes the blank's place (day -4
// gives 3--4-96). The first number has no blank. Month and day are never padded or checked, so day
// 0 prints as 0.
const DateTextCase kDateTextCases[] = {
    {"YearFirst", Date(1996, 3, 5), false, "96- 3- 5"},
    {"YearFirstTwoDigitParts", Date(1996, 12, 25), false, "96- 12- 25"},
    {"MonthFirst", Date(1996, 3, 5), true, "3- 5-96"},
    {"MonthFirstTwoDigitParts", Date(1996, 12, 25), true, "12- 25-96"},
    {"YearOfFewDigitsIsZeroPadded", Date(2005, 1, 2), false, "05- 1- 2"},
    {"YearTwoThousand", Date(2000, 6, 7), true, "6- 7-00"},
    {"OctoberFirst", Date(2001, 10, 1), false, "01- 10- 1"},
    {"ImpossibleDayStaysAsRead", Date(1996, 3, 0), false, "96- 3- 0"},
    {"NegativeDayTakesItsSign", Date(1996, 3, -4), true, "3--4-96"},
};

INSTANTIATE_TEST_SUITE_P(Naming, DateTextTest, ::testing::ValuesIn(kDateTextCases),
                         CaseName<DateTextCase>);

// ------------------------------------------------------------ naming values

struct EnclosureCase {
  const char* choice;
  const char* open;
  const char* close;
};

// Prints only the choice text, so a failing case names the option value instead of a dump of its
// bytes.
void PrintTo(const EnclosureCase& c, std::ostream* os) { *os << c.choice; }

class EnclosureTest : public ::testing::TestWithParam<EnclosureCase> {};

// Both enclosure options get the same choice, so one case checks that the date pair and the sender
// pair map that choice to the same open and close texts.
TEST_P(EnclosureTest, DatePairAndSenderPairFollowTheirChoice) {
  OptionSet options;
  options.set(Option::dateEnclosure, GetParam().choice);
  options.set(Option::senderEnclosure, GetParam().choice);
  RunValues run;
  TakeNamingValues(options, run);
  EXPECT_EQ(run.dateOpen, GetParam().open);
  EXPECT_EQ(run.dateClose, GetParam().close);
  EXPECT_EQ(run.senderOpen, GetParam().open);
  EXPECT_EQ(run.senderClose, GetParam().close);
}

// gtest test names may hold only letters, digits and underscores, so the generator keeps just the
// lowercase letters: "(nothing)" becomes nothing and "curly braces" becomes curlybraces.
INSTANTIATE_TEST_SUITE_P(
    Naming, EnclosureTest,
    ::testing::Values(EnclosureCase{"(nothing)", "", ""}, EnclosureCase{"parenthesis", "(", ")"},
                      EnclosureCase{"brackets", "[", "]"}, EnclosureCase{"curly braces", "{", "}"},
                      EnclosureCase{"dashes", "-", "-"}, EnclosureCase{"underlines", "_", "_"}),
    [](const auto& tc) {
      std::string name;
      for (char c : std::string(tc.param.choice))
        if (c >= 'a' && c <= 'z') name += c;
      return name;
    });

TEST(NamingValues, EachEnclosureHasItsOwnChoice) {
  OptionSet options;
  options.set(Option::dateEnclosure, "curly braces");
  options.set(Option::senderEnclosure, "(nothing)");
  RunValues run;
  TakeNamingValues(options, run);
  // Joining open and close checks both halves at once: "{" and "}" give "{}", and two empty texts
  // give an empty string.
  EXPECT_EQ(run.dateOpen + run.dateClose, "{}");
  EXPECT_EQ(run.senderOpen + run.senderClose, "");
}

TEST(NamingValues, SubstituteCharacterFollowsItsChoice) {
  const std::pair<const char*, const char*> cases[] = {
      {"blanks", " "}, {"underlines", "_"}, {"dashes", "-"}};
  // A fresh OptionSet and RunValues for each choice, so no value left by an earlier pass can make
  // a later one pass.
  for (const auto& [choice, expected] : cases) {
    OptionSet options;
    options.set(Option::illegalCharSubstitute, choice);
    RunValues run;
    TakeNamingValues(options, run);
    EXPECT_EQ(run.substituteChar, expected) << choice;
  }
}

// One RunValues serves both calls, so the second call must overwrite the extension with an empty
// one, not leave "e-mail" in place.
TEST(NamingValues, ExtensionIsTheTextUnlessItSaysNone) {
  OptionSet options;
  RunValues run;
  options.set(Option::fileExtension, "e-mail");
  TakeNamingValues(options, run);
  EXPECT_EQ(run.extension, "e-mail");
  options.set(Option::fileExtension, "(no extension)");
  TakeNamingValues(options, run);
  EXPECT_EQ(run.extension, "");
}

// -------------------------------------------------------- building the name

// A run context over a fresh directory, the real platform and a recording
// observer; options are changed before a name is chosen.
class NamingFixture {
 protected:
  // A fresh directory for each test; names are chosen against what really stands in it.
  TempDir dir;
  RunInputs inputs;
  OptionSet options;
  // Collects the status lines that naming writes, which the tests compare as a whole.
  RecordingObserver observer;

  // Applies the pairs in the order given; call it before choose, since choose reads the options
  // only when it runs.
  void setOptions(const std::vector<std::pair<Option, std::string>>& changes) {
    for (const auto& [option, value] : changes) options.set(option, value);
  }

  // The trailing slash matters: the run's destinationDir and the expected status lines both join
  // this text directly to a bare file name.
  std::string destination() const { return dir.path() + "/"; }
  // The one status line that a taken name produces, with the full path of the name first tried.
  std::string existsLine(const std::string& name) const {
    return "File '" + destination() + name + "' already exists, creating a unique name ...";
  }

  // The date text is made as the sender/date stage makes it, with the
  // current usemmddyy; an unusable date is "No Date".
  std::string choose(const std::string& subject, const std::string& sender = "John Smith",
                     const DateParts& date = DateParts{}) {
    // The real platform, so each existence test looks at the temp directory on disk.
    RunContext ctx(inputs, options, observer, SystemPlatform());
    // Taken anew on every call, so options changed since the last call take effect.
    TakeNamingValues(options, ctx.run);
    ctx.run.destinationDir = destination();
    ctx.message.subjectText = subject;
    ctx.message.senderName = sender;
    // The kNoDate cases count on a default DateParts being unusable, which gives "No Date"; that
    // text shows in a name only when includeDate is on.
    ctx.message.dateText =
        date.usable() ? FormatDateText(date, options.isOn(Option::monthDayYear)) : "No Date";
    // Returns the bare file name without the directory, as the expected names show.
    return ChooseFileName(ctx);
  }
};

// One built name: option changes applied over the defaults, the message's subject, sender and
// date, and the exact name expected.
struct NameCase {
  const char* name;
  std::vector<std::pair<Option, std::string>> options;
  std::string subject;
  std::string sender;
  DateParts date;
  std::string expected;
};

class FileNameTest : public NamingFixture, public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNameTest, Builds) {
  const NameCase& c = GetParam();
  setOptions(c.options);
  EXPECT_EQ(choose(c.subject, c.sender, c.date), c.expected);
  EXPECT_TRUE(observer.status.empty());  // a free name and no tracing: nothing logged
}

// 5 March 1996, which gives "96- 3- 5" by default and "3- 5-96" month first.
const DateParts kMarch5 = Date(1996, 3, 5);
const DateParts kNoDate{};
// Option texts as the option set takes them: "0" turns the sender off, and "1" turns on the date
// or the deleting of illegal characters.
const std::pair<Option, std::string> kNoSender{Option::includeSender, "0"};
const std::pair<Option, std::string> kWithDate{Option::includeDate, "1"};
const std::pair<Option, std::string> kDeleteIllegal{Option::collapseIllegal, "1"};
const std::pair<Option, std::string> kNoExtension{Option::fileExtension, "(no extension)"};

// From the cases: by default the sender comes in parentheses after the subject, there is no date,
// an illegal character becomes a blank, and the extension is txt. So "Re: Lunch?" gives "Re  Lunch
// (John Smith).txt". With both parts first, the sender comes before the date. Illegal characters
// are replaced one for one and never trimmed. Names are capped at 253 characters, extension
// included: 249 A plus ".txt" is kept whole, 250 A loses the final t, and an empty name without
// extension falls back to "_".
const NameCase kNameCases[] = {
    {"Defaults", {}, "Re: Lunch?", "John Smith", kNoDate, "Re  Lunch (John Smith).txt"},
    {"AllDefaultsOfAMessage",
     {kWithDate},
     "No Subject",
     "Unidentified Sender",
     kNoDate,
     "No Subject[No Date](Unidentified Sender).txt"},
    {"DateAfterSubject", {kNoSender, kWithDate}, "Hello", "", kMarch5, "Hello[96- 3- 5].txt"},
    {"DateFirstEnclosedInNothing",
     {kNoSender, kWithDate, {Option::dateEnclosure, "(nothing)"}, {Option::dateFirst, "1"}},
     "Hello",
     "",
     kMarch5,
     "96- 3- 5Hello.txt"},
    {"MonthFirstDate",
     {kNoSender, kWithDate, {Option::monthDayYear, "1"}},
     "Hello",
     "",
     kMarch5,
     "Hello[3- 5-96].txt"},
    {"DateThenSenderWhenNeitherFirst",
     {kWithDate},
     "Hello",
     "John Smith",
     kMarch5,
     "Hello[96- 3- 5](John Smith).txt"},
    {"DateFirstSenderLast",
     {kWithDate, {Option::dateFirst, "1"}},
     "Hello",
     "John Smith",
     kMarch5,
     "[96- 3- 5]Hello(John Smith).txt"},
    {"SenderFirstDateLast",
     {kWithDate, {Option::senderFirst, "1"}},
     "Hello",
     "John Smith",
     kMarch5,
     "(John Smith)Hello[96- 3- 5].txt"},
    {"SenderBeforeDateWhenBothFirst",
     {kWithDate, {Option::dateFirst, "1"}, {Option::senderFirst, "1"}},
     "Hello",
     "John Smith",
     kMarch5,
     "(John Smith)[96- 3- 5]Hello.txt"},
    {"SenderInCurlyBraces",
     {{Option::senderEnclosure, "curly braces"}},
     "Hello",
     "John Smith",
     kNoDate,
     "Hello{John Smith}.txt"},
    {"SenderInUnderlines",
     {{Option::senderEnclosure, "underlines"}},
     "Hello",
     "John Smith",
     kNoDate,
     "Hello_John Smith_.txt"},
    {"DateInDashes",
     {kNoSender, kWithDate, {Option::dateEnclosure, "dashes"}},
     "Hello",
     "",
     kMarch5,
     "Hello-96- 3- 5-.txt"},
    {"SenderPeriodReplaced", {}, "Hello", "J. Smith", kNoDate, "Hello(J  Smith).txt"},
    {"SenderPeriodDeleted", {kDeleteIllegal}, "Hello", "J. Smith", kNoDate, "Hello(J Smith).txt"},
    {"SubjectPunctuationReplacedNotTrimmed",
     {kNoSender},
     "Re: Plan 1.2?",
     "",
     kNoDate,
     "Re  Plan 1 2 .txt"},
    {"SubstituteUnderline",
     {kNoSender, {Option::illegalCharSubstitute, "underlines"}},
     "Re: Plan 1.2?",
     "",
     kNoDate,
     "Re_ Plan 1_2_.txt"},
    {"SubstituteDash",
     {kNoSender, {Option::illegalCharSubstitute, "dashes"}},
     "Re: Plan 1.2?",
     "",
     kNoDate,
     "Re- Plan 1-2-.txt"},
    {"NonAsciiReplaced", {kNoSender}, "Caf\xE9", "", kNoDate, "Caf .txt"},
    {"NonAsciiDeleted", {kNoSender, kDeleteIllegal}, "Caf\xE9", "", kNoDate, "Caf.txt"},
    {"ControlAndDeleteBytesReplaced",
     {kNoSender},
     "a\tb\x7f"
     "c",
     "",
     kNoDate,
     "a b c.txt"},
    {"EveryIllegalCharacterReplaced",
     {kNoSender, {Option::illegalCharSubstitute, "underlines"}},
     "\\/:*?\"<>|.",
     "",
     kNoDate,
     "__________.txt"},
    {"AdjacentIllegalCharactersAllDeleted",
     {kNoSender, kDeleteIllegal},
     "a\\/:*?\"<>|.b",
     "",
     kNoDate,
     "ab.txt"},
    {"OnlyIllegalCharactersDeletedLeavesExtension",
     {kNoSender, kDeleteIllegal},
     "...",
     "",
     kNoDate,
     ".txt"},
    {"EnclosureCharactersAreLegal",
     {{Option::senderEnclosure, "brackets"}},
     "(a){b}[c]-_",
     "x",
     kNoDate,
     "(a){b}[c]-_[x].txt"},
    {"NoExtension", {kNoSender, kNoExtension}, "Hello", "", kNoDate, "Hello"},
    {"OtherExtension",
     {kNoSender, {Option::fileExtension, "htm"}},
     "Hello",
     "",
     kNoDate,
     "Hello.htm"},
    {"EmptyNameWithoutExtensionFallsBack",
     {kNoSender, kDeleteIllegal, kNoExtension},
     "...",
     "",
     kNoDate,
     "_"},
    {"BlankNameIsKept", {kNoSender, kNoExtension}, ".", "", kNoDate, " "},
    {"ExactlyTheLongestNameIsKept",
     {kNoSender},
     std::string(249, 'A'),
     "",
     kNoDate,
     std::string(249, 'A') + ".txt"},
    {"CapCutsTheExtension",
     {kNoSender},
     std::string(250, 'A'),
     "",
     kNoDate,
     std::string(250, 'A') + ".tx"},
    {"CapCutsTheSender", {}, std::string(250, 'A'), "John", kNoDate, std::string(250, 'A') + "(Jo"},
};

INSTANTIATE_TEST_SUITE_P(Naming, FileNameTest, ::testing::ValuesIn(kNameCases), CaseName<NameCase>);

// Whatever the subject and the extension option, a name is a single entry of
// the destination: never empty, ".", ".." or holding a separator.
class SoundNameTest : public NamingFixture, public ::testing::Test {};

// Tries 5 extension texts, both collapse settings and 7 subjects, 70 names in all, each on its own
// RunContext; setOptions rewrites all three options on every pass.
TEST_F(SoundNameTest, NoInputGivesAnUnsafeName) {
  for (const char* extension : {"(no extension)", ".", "..", "/..", "txt"}) {
    for (const char* collapse : {"0", "1"}) {
      for (const char* subject : {"", ".", "..", "...", "/", "../x", "a"}) {
        setOptions(
            {kNoSender, {Option::fileExtension, extension}, {Option::collapseIllegal, collapse}});
        std::string name = choose(subject);
        // The trace carries the inputs and the name made, so a failing check shows which of the 70
        // combinations broke.
        SCOPED_TRACE(std::string("extetext ") + extension + ", collille " + collapse +
                     ", subject " + subject + " -> " + name);
        EXPECT_FALSE(name.empty());
        EXPECT_NE(name, ".");
        EXPECT_NE(name, "..");
        EXPECT_EQ(name.find('/'), std::string::npos);
        EXPECT_EQ(name.find('\0'), std::string::npos);
      }
    }
  }
}

// ------------------------------------------------------------ a free name

// Counts the existence tests that a run's names cost.
class CountingPlatform : public test::FaultPlatform {
 public:
  // Creating a file under a name is the test that the name is free.
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override {
    // Counts the call before handing it on, so a call that fails or finds the name taken is
    // counted too.
    ++existenceTests;
    return test::FaultPlatform::createNewFile(path, taken, error);
  }
  int existenceTests = 0;
};

class UniqueNameTest : public NamingFixture, public ::testing::Test {
 protected:
  void touch(const std::string& name) { dir.write(name, "x"); }
  // Names chosen one after another in one run, each file written before the next name.
  std::vector<std::string> chooseInOneRun(Platform& platform,
                                          const std::vector<std::string>& subjects) {
    // One RunContext serves every subject, so whatever the run keeps from one name to the next
    // carries over, as it would across the messages of a run.
    RunContext ctx(inputs, options, observer, platform);
    TakeNamingValues(options, ctx.run);
    ctx.run.destinationDir = destination();
    std::vector<std::string> names;
    for (const auto& subject : subjects) {
      ctx.message.subjectText = subject;
      ctx.message.senderName = "John Smith";
      ctx.message.dateText = "No Date";
      names.push_back(ChooseFileName(ctx));
      // Writing the file before the next choice makes the next existence test see it.
      touch(names.back());
    }
    return names;
  }
};

// What stands in the destination under a name before "Hello" is named.
enum class Entry { File, DanglingLink, Directory };

struct TakenCase {
  const char* name;
  std::vector<std::pair<Option, std::string>> options;  // besides the sender left out
  std::vector<std::pair<Entry, std::string>> present;
  std::string chosen;
  std::string loggedAsTaken;  // the one name the status line gives
  bool savingLogged = false;  // the saving line too
};

class TakenNameTest : public NamingFixture, public ::testing::TestWithParam<TakenCase> {};

// A taken name gets the first free number. Only the name first tried is
// logged, not the numbered candidates; the saving line is shown, and logged
// only when tracing everything.
TEST_P(TakenNameTest, NextFreeNumberAndOneLineForTheTakenName) {
  const TakenCase& c = GetParam();
  // The sender is left out first, so the case options add to that and "Hello" alone makes the
  // name.
  setOptions({kNoSender});
  setOptions(c.options);
  for (const auto& [entry, name] : c.present) {
    if (entry == Entry::File) {
      dir.write(name, "x");
    } else if (entry == Entry::Directory) {
      ASSERT_TRUE(std::filesystem::create_directory(dir.file(name)));
    } else {
      // Points at a target that is never made, so the link dangles; a check that follows links
      // would find nothing there, yet the case expects the name to count as taken.
      ASSERT_EQ(symlink(dir.file("missing-target").c_str(), dir.file(name).c_str()), 0);
    }
  }
  EXPECT_EQ(choose("Hello"), c.chosen);
  const std::string saving = "Saving '" + destination() + c.chosen + "'";
  // Exactly one progress status, for the name finally chosen, whatever was tried before it.
  EXPECT_EQ(observer.argsOf("setProgressStatus"), std::vector<std::string>{saving});
  std::vector<std::string> logged = {existsLine(c.loggedAsTaken)};
  if (c.savingLogged) logged.push_back(saving);
  EXPECT_EQ(observer.status, logged);
}

// Numbers go between the name and its extension, or at the end when there is none. They count on
// past 9 with no padding: with Hello.txt through Hello9.txt taken, the name is Hello10.txt.
const TakenCase kTakenCases[] = {
    {"TakenNameGetsTheFirstNumber", {}, {{Entry::File, "Hello.txt"}}, "Hello1.txt", "Hello.txt"},
    {"OnlyTheTakenNameIsLoggedNotTheCandidatesTried",
     {},
     {{Entry::File, "Hello.txt"}, {Entry::File, "Hello1.txt"}},
     "Hello2.txt",
     "Hello.txt"},
    {"CounterGrowsPastOneDigit",
     {},
     {{Entry::File, "Hello.txt"},
      {Entry::File, "Hello1.txt"},
      {Entry::File, "Hello2.txt"},
      {Entry::File, "Hello3.txt"},
      {Entry::File, "Hello4.txt"},
      {Entry::File, "Hello5.txt"},
      {Entry::File, "Hello6.txt"},
      {Entry::File, "Hello7.txt"},
      {Entry::File, "Hello8.txt"},
      {Entry::File, "Hello9.txt"}},
     "Hello10.txt",
     "Hello.txt"},
    {"NumberFollowsANameWithoutExtension",
     {kNoExtension},
     {{Entry::File, "Hello"}},
     "Hello1",
     "Hello"},
    {"DanglingSymbolicLinkCountsAsTaken",
     {},
     {{Entry::DanglingLink, "Hello.txt"}},
     "Hello1.txt",
     "Hello.txt"},
    {"DirectoryCountsAsTaken", {}, {{Entry::Directory, "Hello.txt"}}, "Hello1.txt", "Hello.txt"},
    {"SavingLineLoggedWhenTracingEverything",
     {{Option::statusDetail, "Everything"}},
     {{Entry::File, "Hello.txt"}},
     "Hello1.txt",
     "Hello.txt",
     true},
};

INSTANTIATE_TEST_SUITE_P(Names, TakenNameTest, testing::ValuesIn(kTakenCases), CaseName<TakenCase>);

// Three calls on separate RunContexts: only the files left on disk make the first two names taken,
// so the third call gets Hello2.txt.
TEST_F(UniqueNameTest, NameOfEarlierFileInTheRunIsTaken) {
  setOptions({kNoSender});
  touch(choose("Hello"));
  touch(choose("Hello"));
  EXPECT_EQ(choose("Hello"), "Hello2.txt");
}

// 300 messages, all with the subject Hello, in one run, with Hello3.txt already on disk.
TEST_F(UniqueNameTest, RunGoesOnFromTheNumbersItTookWithOneLineEach) {
  setOptions({kNoSender});
  touch("Hello3.txt");  // a file that was there before skips its number
  CountingPlatform counting;
  std::vector<std::string> names = chooseInOneRun(counting, std::vector<std::string>(300, "Hello"));
  std::vector<std::string> expected = {"Hello.txt"};
  // Builds Hello.txt, then Hello1, Hello2, Hello4 and so on, skipping 3; the loop stops at 300
  // names, when n has reached 300.
  for (int n = 1; expected.size() < 300; ++n)
    if (n != 3) expected.push_back("Hello" + std::to_string(n) + ".txt");
  EXPECT_EQ(names, expected);
  // Every message after the first finds Hello.txt taken, so there are 299 lines, all naming
  // Hello.txt and never a numbered name.
  EXPECT_EQ(observer.status, std::vector<std::string>(299, existsLine("Hello.txt")));
  // The taken name and one candidate per message, plus the one number
  // skipped: no message tries again the numbers the run took before it.
  EXPECT_EQ(counting.existenceTests, 1 + 2 * 299 + 1);
}

// Bye does not take Hello's numbers: each name counts from its own first taken number.
TEST_F(UniqueNameTest, EachNameKeepsItsOwnNumbers) {
  setOptions({kNoSender});
  std::vector<std::string> names =
      chooseInOneRun(SystemPlatform(), {"Hello", "Bye", "Hello", "Bye", "Hello"});
  EXPECT_EQ(names, (std::vector<std::string>{"Hello.txt", "Bye.txt", "Hello1.txt", "Bye1.txt",
                                             "Hello2.txt"}));
}

// The capped name and its first numbered candidate both stand on disk, so the next candidate is
// number 2, still 253 characters: 248 A, then 2, then ".(Jo".
TEST_F(UniqueNameTest, NumberedCandidatesEndInTheCutCharacters) {
  std::string capped = std::string(250, 'A') + "(Jo";
  touch(capped);
  // The counter takes the place of the stem's last character: at most 253 characters.
  std::string first = std::string(248, 'A') + "1.(Jo";
  touch(first);
  EXPECT_EQ(choose(std::string(250, 'A'), "John"), std::string(248, 'A') + "2.(Jo");
  // Only the capped name is logged, not the candidate that was found taken.
  EXPECT_EQ(observer.status, std::vector<std::string>{existsLine(capped)});
}

TEST_F(UniqueNameTest, ExtensionLongerThanTheCappedName) {
  std::string extension(300, 'e');
  setOptions({kNoSender, {Option::fileExtension, extension}});
  std::string capped = "Hi." + std::string(250, 'e');
  touch(capped);
  // Nothing is left to cut off: the number goes in front of the capped name,
  // which gives up its first characters to stay within 253.
  EXPECT_EQ(choose("Hi"), "1." + capped.substr(2));
}

}  // namespace
}  // namespace parlune
