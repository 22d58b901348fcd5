// parlune-extract --help and its manual page: every option key, with its
// values, default and meaning, grouped as the options dialog groups them.
#include "cli/option_help.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli.h"

namespace parlune::cli {
namespace {

// Splits on line feeds; a final line feed leaves no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs the command line with --help and a default environment. The status must be 0, and only
// standard output is returned.
std::string Help() {
  std::ostringstream out, err;
  EXPECT_EQ(RunCli({"--help"}, out, err, {}), 0);
  return out.str();
}

// The entries of --help for `key`: the line "  key" and blanks, with the
// lines under it that go on in the text column, joined by blanks.
std::vector<std::string> KeyEntries(const std::string& help, std::string_view key) {
  // An entry's meaning wraps onto lines indented by 18 blanks.
  const std::string textColumn(18, ' ');
  std::vector<std::string> found;
  bool inEntry = false;
  for (const std::string& line : Lines(help)) {
    // Continuation lines are taken before the key test below, and only while an entry is open, so
    // a wrapped line never starts or ends an entry.
    if (inEntry && line.rfind(textColumn, 0) == 0) {
      found.back() += " " + line.substr(textColumn.size());
      continue;
    }
    // A match needs two blanks, the key, then a blank, so a key never matches a longer key that
    // begins with it. Any other line closes the entry.
    inEntry = line.size() > key.size() + 2 && line.compare(0, 2, "  ") == 0 &&
              line.compare(2, key.size(), key) == 0 && line[key.size() + 2] == ' ';
    if (inEntry) found.push_back(line);
  }
  return found;
}

TEST(OptionHelp, EveryKeyButTheEnableStatesHasOneEntryWithItsDefault) {
  const std::string help = Help();
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    const auto option = static_cast<Option>(i);
    const std::string_view key = InfoOf(option).key;
    auto entries = KeyEntries(help, key);
    // Enable states are stored options that have neither help text nor a --help entry.
    if (IsEnableState(option)) {
      EXPECT_EQ(HelpOf(option), nullptr) << key;
      EXPECT_TRUE(entries.empty()) << key;
      continue;
    }
    ASSERT_NE(HelpOf(option), nullptr) << key << " has no help line";
    ASSERT_EQ(entries.size(), 1u) << key;
    // The default must sit between "; default " and a blank, so a default that is only a prefix of
    // the shown one does not pass.
    EXPECT_NE(entries[0].find("; default " + DefaultText(option) + " "), std::string::npos)
        << entries[0];
    EXPECT_NE(entries[0].find(HelpOf(option)->meaning), std::string::npos) << entries[0];
  }
}

TEST(OptionHelp, TheStoredEnableStatesAreTheSixOfTheDialog) {
  std::set<std::string_view> states;
  for (std::size_t i = 0; i < kOptionCount; ++i)
    if (IsEnableState(static_cast<Option>(i))) states.insert(InfoOf(static_cast<Option>(i)).key);
  // Exactly these six keys; an extra or a missing enable state fails.
  EXPECT_EQ(states, (std::set<std::string_view>{"sendenab", "label12enab", "usefriendenab",
                                                "deledomaenab", "dateenclenab", "label11enab"}));
}

TEST(OptionHelp, GroupsFollowTheDialogPagesEachKeyOnce) {
  std::vector<std::string_view> groups;
  std::set<Option> seen;
  for (const OptionHelp& help : OptionHelpTable()) {
    // insert reports false for an option already seen, so each option may appear in the table at
    // most once.
    EXPECT_TRUE(seen.insert(help.option).second) << InfoOf(help.option).key << " twice";
    EXPECT_FALSE(help.meaning.empty()) << InfoOf(help.option).key;
    // A group is recorded only when it differs from the previous one, so a group split into two
    // runs shows up twice and the comparison fails.
    if (groups.empty() || groups.back() != help.group) groups.push_back(help.group);
  }
  // Each group in one piece, in the order of the dialog's tabs, the menu last.
  EXPECT_EQ(groups, (std::vector<std::string_view>{"Filename/Date", "Text Processing", "General",
                                                   "Options menu"}));
}

struct PlaceCase {
  const char* key;
  const char* group;
};

class OptionHelpPlace : public testing::TestWithParam<PlaceCase> {};

// The keys added after the first ones sit where the dialog shows them.
TEST_P(OptionHelpPlace, IsInTheGroupOfItsDialogPage) {
  // OptionByKey's result is dereferenced unchecked, so each key listed here must be a known
  // option.
  const OptionHelp* help = HelpOf(*OptionByKey(GetParam().key));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->group, GetParam().group);
}

INSTANTIATE_TEST_SUITE_P(Keys, OptionHelpPlace,
                         testing::Values(PlaceCase{"unixfrom", "Text Processing"},
                                         PlaceCase{"decodemime", "Text Processing"},
                                         PlaceCase{"makeindex", "General"},
                                         PlaceCase{"trun", "Filename/Date"},
                                         PlaceCase{"stattext", "General"},
                                         PlaceCase{"saveonexit", "Options menu"}),
                         [](const auto& p) { return std::string(p.param.key); });

struct ValuesCase {
  const char* key;
  const char* values;
  const char* defaultText;
};

class OptionHelpValues : public testing::TestWithParam<ValuesCase> {};

TEST_P(OptionHelpValues, ComeFromTheOptionTable) {
  const OptionHelp* help = HelpOf(*OptionByKey(GetParam().key));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(ValuesText(*help), GetParam().values);
  EXPECT_EQ(DefaultText(help->option), GetParam().defaultText);
}

// One case per kind of value: 0 or 1, True or False, a list of choices with multiword ones in
// quotes, a number range, and header text whose empty default shows as (empty).
INSTANTIATE_TEST_SUITE_P(
    Kinds, OptionHelpValues,
    testing::Values(ValuesCase{"inclsend", "0 or 1", "1"},
                    ValuesCase{"blankline", "True or False", "False"},
                    ValuesCase{"sendencl",
                               "one of: (nothing), parenthesis, brackets, 'curly braces', dashes, "
                               "underlines",
                               "parenthesis"},
                    ValuesCase{"stattext", "one of: 'Exceptions and Concerns', Everything",
                               "'Exceptions and Concerns'"},
                    ValuesCase{"trun", "a number from 1 to 255", "50"},
                    ValuesCase{"userfield1", "the start of a header line, such as 'Reply-To:'",
                               "(empty)"}),
    [](const auto& p) { return std::string(p.param.key); });

TEST(OptionHelp, LinesFitAnEightyColumnTerminal) {
  // At most 79 characters, which leaves the last of 80 columns free.
  for (const std::string& line : Lines(Help())) EXPECT_LE(line.size(), 79u) << line;
}

TEST(OptionHelp, ModernIsNearTheTopWithAnExample) {
  const std::vector<std::string> lines = Lines(Help());
  // lines.size() stands for not found. `modern` and `dest` keep their first match, while `example`
  // keeps its last.
  std::size_t modern = lines.size(), dest = lines.size(), example = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (modern == lines.size() && lines[i].find("--modern") != std::string::npos) modern = i;
    if (dest == lines.size() && lines[i].find("--dest") != std::string::npos) dest = i;
    if (lines[i].find("parlune-extract --modern -d ") != std::string::npos) example = i;
  }
  // If --modern is absent this fails, since `modern` stays at lines.size().
  ASSERT_LT(modern, dest);
  EXPECT_LT(example, dest);
  std::string text;
  // The lines from the first --modern up to the first --dest must hold the three -o settings
  // together, in this order.
  for (std::size_t i = modern; i < dest; ++i) text += lines[i] + "\n";
  EXPECT_NE(text.find("-o unixfrom=1 -o decodemime=1 -o makeindex=1"), std::string::npos) << text;
}

TEST(OptionHelpManual, EveryKeyIsAnEntryOfItsGroup) {
  const std::vector<std::string> lines = Lines(OptionKeysManText());
  std::string group;
  std::set<std::string> keys;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A .SS line sets the group for the entries that follow it.
    if (lines[i].rfind(".SS ", 0) == 0) group = lines[i].substr(4);
    if (lines[i] != ".TP") continue;
    // Each .TP entry takes four lines: .TP, then .B with the key, then a line mentioning the
    // default, then .br.
    ASSERT_LT(i + 3, lines.size());
    ASSERT_EQ(lines[i + 1].rfind(".B ", 0), 0u) << lines[i + 1];
    const std::string key = lines[i + 1].substr(3);
    auto option = OptionByKey(key);
    ASSERT_TRUE(option.has_value()) << key;
    EXPECT_EQ(group, HelpOf(*option)->group) << key;
    EXPECT_NE(lines[i + 2].find("default"), std::string::npos) << lines[i + 2];
    EXPECT_EQ(lines[i + 3], ".br");
    keys.insert(key);
  }
  // The manual must list as many distinct keys as there are options that are not enable states.
  std::size_t expected = 0;
  for (std::size_t i = 0; i < kOptionCount; ++i)
    expected += IsEnableState(static_cast<Option>(i)) ? 0 : 1;
  EXPECT_EQ(keys.size(), expected);
}

TEST(OptionHelpManual, TextIsEscapedForRoff) {
  const std::string text = OptionKeysManText();
  // A hyphen is written as a minus ("-a" in the attachment keys' meaning),
  // and no text line starts a request by accident.
  EXPECT_NE(text.find("With \\-a, copy"), std::string::npos);
  // No hyphen may follow a blank unescaped, so each " -a" must be written as \-a.
  EXPECT_EQ(text.find(" -a"), std::string::npos);
  for (const std::string& line : Lines(text)) {
    // Only lines starting with a period or an apostrophe are roff control lines, and each must be
    // one of the four requests used.
    if (line.empty() || (line[0] != '.' && line[0] != '\'')) continue;
    EXPECT_TRUE(line == ".TP" || line == ".br" || line.rfind(".B ", 0) == 0 ||
                line.rfind(".SS ", 0) == 0)
        << line;
  }
}

}  // namespace
}  // namespace parlune::cli
