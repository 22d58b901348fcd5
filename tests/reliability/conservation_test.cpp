// Nothing of a mailbox is lost: with text output, the entire header kept, no
// enriched-text stripping and no date filter, the message files concatenated
// in writing order give back the mailbox with its line ends normalised to
// CR LF (see ConservedMailbox for exactly what that means).
//
// The mailboxes are generated from a fixed seed, line by line, from the
// kinds of line that steer the scanner or the line reader: separator lines
// (as the first line, in a row, as the last line), lines before the first
// separator, header lines, empty lines, "From " lines that are no separator,
// lines holding markup, NUL and high bytes, a lone LF or a lone CR as a line
// end, and a last line without its line end.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/output_checks.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

using ::parlune::test::PrintTo;

// One kind of line, with how often it was generated.
struct LineKind {
  const char* name;
  std::string text;
};

const std::vector<LineKind>& LineKinds() {
  static const std::vector<LineKind> kinds = {
      {"separator", "From jo@x.org Tue Mar  5 10:20:30 1996"},
      {"separator, other date", "From ann@y.org Sun Jan  1 00:00:00 2000"},
      {"separator without date", "From a@b: Mon Feb"},
      {"From line, not a separator", "From my friend, on Mon: see you"},
      {"Subject", "Subject: Re: Lunch?"},
      {"From header", "From: \"Jo\" <jo@x.org>"},
      {"Date header", "Date: Tue, 05 Mar 1996 10:20:30 -0500"},
      {"To", "To: Ann <ann@y.org>"},
      {"continuation", "  and Bob <bob@y.org>"},
      {"Status", "Status: RO"},
      {"X-Attachments", "X-Attachments: C:\\OLD\\report.doc;"},
      {"Attachment Converted", "Attachment Converted: \"C:\\MAIL\\pic.gif\""},
      {"empty", ""},
      {"body", "Hello there, see http://x.org/ and  www.y.org"},
      {"markup", "<bold>bold</bold> <script>x</script> a < b > c <<"},
      {"lone LF as line end", "one\ntwo\n"},
      {"NUL and high bytes", std::string("nul\0byte \xff\xe9\x80", 13)},
      {"blanks", "   "},
      {"long", std::string(5000, 'x')},
  };
  return kinds;
}

enum class LineEnd { CrLf, Cr };

struct Generated {
  std::string mailbox;
  std::map<std::string, int> counts;
};

Generated GenerateMailbox(std::mt19937& random) {
  const auto& kinds = LineKinds();
  std::uniform_int_distribution<std::size_t> kindOf(0, kinds.size() - 1);
  std::uniform_int_distribution<int> lineCount(0, 40);
  std::uniform_int_distribution<int> percent(0, 99);
  Generated g;
  const int lines = lineCount(random);
  for (int i = 0; i < lines; ++i) {
    // Separators are frequent enough to split most mailboxes several times.
    const LineKind& kind = percent(random) < 20 ? kinds[0] : kinds[kindOf(random)];
    g.mailbox += kind.text;
    ++g.counts[kind.name];
    const bool last = i + 1 == lines;
    const int end = percent(random);
    if (last && end < 25) {
      ++g.counts["last line without CR"];
    } else if (end < 35) {
      g.mailbox += "\r";
      ++g.counts["CR alone as line end"];
    } else {
      g.mailbox += "\r\n";
    }
    if (i == 0) ++g.counts[std::string("first line: ") + kind.name];
    if (last) ++g.counts[std::string("last line: ") + kind.name];
  }
  return g;
}

void RandomiseOtherOptions(OptionSet& options, std::mt19937& random) {
  std::bernoulli_distribution coin;
  // None of these may change what a conserving run writes, only names and headers read.
  for (Option option :
       {Option::blankLineEndsHeader, Option::keepTo, Option::keepCc, Option::includeSender,
        Option::includeDate, Option::useFriendlyName, Option::deleteDomain, Option::collapseIllegal,
        Option::enrichedToHtml, Option::setFileDates, Option::readOnlyFiles})
    options.setOn(option, coin(random));
}

std::string Concatenated(const std::vector<std::string>& paths) {
  std::string all;
  for (const std::string& path : paths) all += ReadWholeFile(path);
  return all;
}

TEST(Conservation, MessageFilesGiveBackTheMailbox) {
  std::mt19937 random(20260102);
  std::map<std::string, int> coverage;
  int mailboxes = 0;
  int files = 0;
  for (int i = 0; i < 300; ++i) {
    RunFixture f;
    SetConservingOptions(f.options);
    RandomiseOtherOptions(f.options, random);
    const Generated g = GenerateMailbox(random);
    f.addMailbox("box.mbx", g.mailbox);
    ASSERT_EQ(f.run(), RunResult::Completed);
    const std::vector<std::string> saved = SavedPaths(f.observer.status);
    ASSERT_EQ(Concatenated(saved), ConservedMailbox(g.mailbox)) << "mailbox " << i;
    for (const auto& [kind, count] : g.counts) coverage[kind] += count;
    ++mailboxes;
    files += static_cast<int>(saved.size());
  }
  // The coverage, for the record; every kind of line must have come up.
  std::printf("%d mailboxes, %d message files\n", mailboxes, files);
  for (const auto& [kind, count] : coverage) std::printf("  %-40s %d\n", kind.c_str(), count);
  for (const LineKind& kind : LineKinds()) EXPECT_GT(coverage[kind.name], 0) << kind.name;
  for (const char* edge : {"last line without CR", "CR alone as line end", "first line: separator",
                           "last line: separator", "first line: body"})
    EXPECT_GT(coverage[edge], 0) << edge;
}

// The statement itself, on the cases that decide it.
struct ConservedCase {
  const char* name;
  std::string mailbox;
  std::string expected;
};

class ConservedMailboxTest : public testing::TestWithParam<ConservedCase> {};

TEST_P(ConservedMailboxTest, WholeRunGivesItBack) {
  RunFixture f;
  SetConservingOptions(f.options);
  f.addMailbox("box.mbx", GetParam().mailbox);
  ASSERT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(Concatenated(SavedPaths(f.observer.status)), GetParam().expected);
  EXPECT_EQ(ConservedMailbox(GetParam().mailbox), GetParam().expected);
}

const std::string kSep = "From jo@x.org Tue Mar  5 10:20:30 1996";

INSTANTIATE_TEST_SUITE_P(
    Conservation, ConservedMailboxTest,
    testing::Values(
        ConservedCase{"LinesBeforeTheFirstSeparator", "a\r\n" + kSep + "\r\nb\r\n",
                      "a\r\n" + kSep + "\r\nb\r\n"},
        ConservedCase{"LoneCrBecomesCrLf", kSep + "\rb\rc", kSep + "\r\nb\r\nc\r\n"},
        ConservedCase{"LoneLfBecomesCrLf", kSep + "\r\nb\nc\n\r\n", kSep + "\r\nb\r\nc\r\n\r\n"},
        ConservedCase{"LastLineGetsItsLineEnd", kSep + "\r\nlast", kSep + "\r\nlast\r\n"},
        ConservedCase{"SeparatorsInARow", kSep + "\r\n" + kSep + "\r\nx\r\n",
                      kSep + "\r\n" + kSep + "\r\nx\r\n"},
        ConservedCase{"SeparatorAsTheLastLine", kSep + "\r\nx\r\n" + kSep + "\r\n",
                      kSep + "\r\nx\r\n" + kSep + "\r\n"},
        ConservedCase{"NoSeparatorAtAll", "a\r\nb", "\r\na\r\nb\r\n"},
        ConservedCase{"EmptyLinesOnly", "\r\n\r\n", "\r\n\r\n\r\n"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace parlune::test
