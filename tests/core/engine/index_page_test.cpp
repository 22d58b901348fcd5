// The index page: thread order, the page against expected files for corpus
// mailboxes, hostile mail texts, naming, dating and failures.
#include "core/engine/index_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "core/engine/html_escape.h"
#include "core/engine/index_threads.h"
#include "core/engine/shown_text.h"
#include "core/filetime/file_times.h"
#include "support/case_names.h"
#include "support/run_fixture.h"
#include "support/shared_corpus.h"
#include "support/strict_html.h"

namespace parlune {
namespace {

namespace fs = std::filesystem;
using test::CaseName;
using test::PrintTo;
using test::ReadWholeFile;

// ---------------------------------------------------------------- thread order

struct ThreadMessage {
  const char* subjectLine;
  const char* date;  // "YYYY-MM-DD", "" for none
};

struct ThreadCase {
  const char* name;
  std::vector<ThreadMessage> messages;  // in writing order
  // Page order as "position:depth" (positions in writing order).
  std::vector<std::string> expected;
};

DateParts DateOf(const std::string& text) {
  DateParts d;
  if (text.empty()) return d;
  d.year = static_cast<std::int16_t>(std::stoi(text.substr(0, 4)));
  d.month = static_cast<std::int16_t>(std::stoi(text.substr(5, 2)));
  d.day = static_cast<std::int16_t>(std::stoi(text.substr(8, 2)));
  return d;
}

const ThreadCase kThreadCases[] = {
    {"ReplyChainNestsOneLevelPerReply",
     {{"Subject: Plan", "2001-01-01"},
      {"Subject: Re: Plan", "2001-01-02"},
      {"Subject: Re: Re: Plan", "2001-01-03"},
      {"Subject: Re: Re: Re: Plan", "2001-01-04"}},
     {"0:0", "1:1", "2:2", "3:3"}},
    {"ReplyWrittenBeforeItsMessageStillHangsUnderIt",
     {{"Subject: Re: Plan", "2001-01-02"}, {"Subject: Plan", "2001-01-01"}},
     {"1:0", "0:1"}},
    {"NearestEarlierMessageOfTheSubjectIsTheParent",
     {{"Subject: Plan", "2001-01-01"},
      {"Subject: Plan", "2001-01-05"},
      {"Subject: Re: Plan", "2001-01-06"}},
     {"0:0", "1:0", "2:1"}},
    {"ReplyAnsweringNothingListedStartsAThread",
     {{"Subject: Re: Gone", "2001-01-02"}, {"Subject: Other", "2001-01-01"}},
     {"1:0", "0:0"}},
    {"ThreadsGoByTheirEarliestDateRepliesIncluded",
     {{"Subject: Late", "2001-06-01"},
      {"Subject: Middle", "2001-03-01"},
      {"Subject: Re: Late", "2001-01-01"}},
     {"0:0", "2:1", "1:0"}},
    {"UndatedThreadsComeLastInWritingOrder",
     {{"Subject: A", ""}, {"Subject: B", "2001-01-01"}, {"Subject: C", ""}},
     {"1:0", "0:0", "2:0"}},
    {"SiblingsGoByTheirOwnDate",
     {{"Subject: Plan", "2001-01-01"},
      {"Subject: Re: Plan", "2001-01-09"},
      {"Subject: RE: Plan", "2001-01-03"}},
     {"0:0", "2:1", "1:1"}},
    {"LowerCasePrefixIsNoReply",
     {{"Subject: Plan", "2001-01-01"}, {"Subject: re: Plan", "2001-01-02"}},
     {"0:0", "1:0"}},
};

class ThreadOrderTest : public testing::TestWithParam<ThreadCase> {};

TEST_P(ThreadOrderTest, PlacesEveryMessageOnceUnderWhatItAnswers) {
  std::vector<IndexEntry> entries;
  for (const ThreadMessage& m : GetParam().messages) {
    IndexEntry e;
    e.subjectLine = m.subjectLine;
    e.date = DateOf(m.date);
    entries.push_back(e);
  }
  std::vector<std::string> order;
  for (const ThreadedEntry& t : ThreadOrder(entries))
    order.push_back(std::to_string(t.entry) + ":" + std::to_string(t.depth));
  EXPECT_EQ(order, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Index, ThreadOrderTest, testing::ValuesIn(kThreadCases),
                         CaseName<ThreadCase>);

TEST(ThreadOrder, LongChainWrittenDeepestFirstKeepsEveryDepth) {
  constexpr std::size_t kLength = 3000;
  std::vector<IndexEntry> entries(kLength);
  std::string line = "Subject: X";
  for (std::size_t i = 0; i < kLength; ++i) {
    entries[kLength - 1 - i].subjectLine = line;  // written from the deepest reply up
    line.insert(9, "Re: ");
  }
  // entries[kLength - 1] is the original; each earlier entry answers the next.
  auto order = ThreadOrder(entries);
  ASSERT_EQ(order.size(), kLength);
  for (std::size_t i = 0; i < kLength; ++i) {
    EXPECT_EQ(order[i].entry, kLength - 1 - i);
    EXPECT_EQ(order[i].depth, i);
    if (testing::Test::HasFailure()) break;
  }
}

// ---------------------------------------------------------------- pure pieces

TEST(IndexPage, IsoDatesOnlyForDatesOfTheCalendar) {
  DateParts d{1996, 3, 5, 3, 14, 5, 9};
  EXPECT_EQ(IsoDateText(d, 'T'), "1996-03-05T14:05:09");
  EXPECT_EQ(IsoDateText(DateParts{}, 'T'), "");  // no usable date
  d.month = 13;
  EXPECT_EQ(IsoDateText(d, ' '), "");
}

TEST(IndexPage, MailTextIsEscapedAndShownAsUtf8) {
  EXPECT_EQ(EscapedForPage("<b a=\"1\" b='2'>&amp;</b>"),
            "&lt;b a=&quot;1&quot; b=&#39;2&#39;&gt;&amp;amp;&lt;/b&gt;");
  EXPECT_EQ(EscapedForPage("caf\xE9"), "caf\xC3\xA9");                    // Latin-1
  EXPECT_EQ(EscapedForPage("caf\xC3\xA9"), "caf\xC3\xA9");                // already UTF-8
  EXPECT_EQ(EscapedForPage("a\x01z\x7F"), "a\xEF\xBF\xBDz\xEF\xBF\xBD");  // controls
  EXPECT_EQ(EscapedForPage("\xED\xA0\x80"), "\xC3\xAD\xC2\xA0\xC2\x80");  // a surrogate is no UTF-8
}

// ---------------------------------------------------------------- whole runs

struct IndexRun : test::RunFixture {
  IndexRun() {
    options.setOn(Option::indexPages, true);
    options.setOn(Option::readOnlyFiles, false);
  }
  std::string page(const std::string& name) const { return ReadWholeFile(destDir + "/" + name); }
};

// Every link of a page, decoded: the names of the files it points to.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size()))
    text.replace(p, from.size(), to);
  return text;
}

// The message files a page links, in page order (the line that leads to
// the other page left out); LinkedNames(page, kNavLink) gives that line's.
const std::string kMessageLink = "<span class=\"subject\"><a href=\"";
const std::string kNavLink = "<p class=\"nav\"><a href=\"";

std::vector<std::string> LinkedNames(const std::string& page,
                                     const std::string& open = kMessageLink) {
  std::vector<std::string> names;
  for (auto p = page.find(open); p != std::string::npos; p = page.find(open, p + 1)) {
    auto start = p + open.size();
    std::string href = page.substr(start, page.find('"', start) - start), name;
    for (std::size_t i = 0; i < href.size(); ++i) {
      if (href[i] == '%') {
        name += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        name += href[i];
      }
    }
    names.push_back(name);
  }
  return names;
}

// The files in `dir` but the page `except`, its by-date twin and the
// destination's index.htm.
std::vector<std::string> FilesIn(const std::string& dir, const std::string& except) {
  const std::string twin = Replace(except, ".index", ".dates");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename() != except && e.path().filename() != twin &&
        e.path().filename() != "index.htm")
      names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct GoldenCase {
  const char* name;
  const char* mailbox;  // in the corpus
  std::vector<std::pair<Option, const char*>> options;
};

const GoldenCase kGoldenCases[] = {
    {"LkmlHtmlThreaded",
     "notmuch-lkml.mbx",
     {{Option::htmlOutput, "1"}, {Option::threadReplies, "1"}, {Option::fileExtension, "htm"}}},
    {"DefaultTextFiles", "notmuch-default.mbx", {}},
    {"EncodedWordSubjects", "git-t5100-rfc2047-samples.mbx", {{Option::includeDate, "1"}}},
    {"EnrichedHtml", "gmime-enriched.mbx", {{Option::htmlOutput, "1"}}},
};

class IndexGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(IndexGolden, PageMatchesTheExpectedFileAndLinksEveryFileWritten) {
  const GoldenCase& c = GetParam();
  const fs::path mailbox = test::SharedCorpusFile(c.mailbox);
  PARLUNE_SKIP_WITHOUT_CORPUS_FILE(mailbox);
  IndexRun f;
  for (const auto& [option, value] : c.options) f.options.set(option, value);
  f.addMailbox(c.mailbox, ReadWholeFile(mailbox.string()));
  ASSERT_EQ(f.run(), RunResult::Completed);

  const std::string pageName = std::string(c.mailbox) + ".index.htm";
  const std::string page = Replace(f.page(pageName), test::kFixedNow, "{NOW}");
  const fs::path expected =
      fs::path(PARLUNE_TEST_DATA_DIR) / "index" / (std::string(c.name) + ".htm");
  const char* update = std::getenv("PARLUNE_GOLDEN_UPDATE");
  if (update != nullptr && std::string(update) == "1") {
    test::WriteWholeFile(expected, page);
    // Compared with what it just wrote, the page would pass whatever it held.
    ADD_FAILURE() << "expected page written to " << expected
                  << ": review and commit it, then run again without PARLUNE_GOLDEN_UPDATE";
  } else {
    EXPECT_EQ(page, ReadWholeFile(expected));
  }
  EXPECT_EQ(test::ForeignMarkupInIndexPage(page), "");

  std::vector<std::string> linked = LinkedNames(page);
  std::sort(linked.begin(), linked.end());
  EXPECT_EQ(linked, FilesIn(f.destDir, pageName));

  // The page by date lists the same files, and each page leads to the other.
  const std::string datesName = std::string(c.mailbox) + ".dates.htm";
  const std::string dates = f.page(datesName);
  EXPECT_EQ(test::ForeignMarkupInIndexPage(dates), "");
  std::vector<std::string> byDate = LinkedNames(dates);
  std::sort(byDate.begin(), byDate.end());
  EXPECT_EQ(byDate, linked);
  EXPECT_EQ(LinkedNames(page, kNavLink), std::vector<std::string>{datesName});
  EXPECT_EQ(LinkedNames(dates, kNavLink), std::vector<std::string>{pageName});
}

INSTANTIATE_TEST_SUITE_P(Index, IndexGolden, testing::ValuesIn(kGoldenCases), CaseName<GoldenCase>);

std::string Message(const std::string& from, const std::string& subject, const std::string& date) {
  return test::CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: " + from, "Subject: " + subject,
                     "Date: " + date, "", "body"});
}

TEST(IndexPageRun, HostileSubjectsAndSendersStayText) {
  const std::vector<std::pair<std::string, std::string>> hostile = {
      {"Mallory <m@x.y>", "<script>alert(1)</script>"},
      {"\"><img src=x onerror=alert(1)> <q@x.y>", "</li></ul></body><a href=\"javascript:x\">"},
      {"Tom & Jerry <t@x.y>", "&amp; &#60; &lt; 'single' \"double\""},
      {"<b>bold</b> <b@x.y>", "<!-- comment --><style>*{}</style>"},
      {"Ren\xE9 <r@x.y>", "caf\xE9 \x01\x1B[31m ctrl"},
  };
  IndexRun f;
  f.options.set(Option::htmlOutput, "1");
  std::string box;
  for (const auto& [from, subject] : hostile)
    box += Message(from, subject, "Tue, 5 Mar 1996 10:20:30 +0000");
  f.addMailbox("hostile.mbx", box);
  ASSERT_EQ(f.run(), RunResult::Completed);

  const std::string page = f.page("hostile.mbx.index.htm");
  std::size_t depth = 99;
  EXPECT_EQ(test::ForeignMarkupInIndexPage(page, &depth), "");
  EXPECT_EQ(depth, 0u);
  EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(page.find("&amp;amp; &amp;#60; &amp;lt; &#39;single&#39; &quot;double&quot;"),
            std::string::npos);
  EXPECT_NE(page.find("caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD[31m ctrl"), std::string::npos);
  EXPECT_EQ(LinkedNames(page).size(), hostile.size());
}

TEST(IndexPageRun, ReplyChainNestsInThePage) {
  IndexRun f;
  f.options.set(Option::htmlOutput, "1");
  f.options.set(Option::threadReplies, "1");
  f.addMailbox("chain.mbx",
               Message("Ann <a@b.c>", "Plan", "Tue, 5 Mar 1996 10:00:00 +0000") +
                   Message("Bob <b@b.c>", "Re: Plan", "Tue, 5 Mar 1996 11:00:00 +0000") +
                   Message("Ann <a@b.c>", "Re: Re: Plan", "Tue, 5 Mar 1996 12:00:00 +0000") +
                   Message("Cy <c@b.c>", "Other", "Mon, 4 Mar 1996 09:00:00 +0000") +
                   Message("Bob <b@b.c>", "Re: Plan", "Tue, 5 Mar 1996 13:00:00 +0000"));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const std::string page = f.page("chain.mbx.index.htm");
  std::size_t depth = 0;
  ASSERT_EQ(test::ForeignMarkupInIndexPage(page, &depth), "");
  EXPECT_EQ(depth, 2u);
  // The older thread first; in the other, both answers under the message.
  std::vector<std::string> linked = LinkedNames(page);
  EXPECT_EQ(linked, (std::vector<std::string>{"Other(Cy).txt", "Plan(Ann).txt", "Re  Plan(Bob).txt",
                                              "Re  Re  Plan(Ann).txt", "Re  Plan(Bob)1.txt"}));
}

// Replies go by their identifiers whatever their subjects say: a folded
// References line whose middle message is missing, an In-Reply-To under a
// subject of its own, and a reply without identifiers placed by subject.
TEST(IndexPageRun, RepliesSitUnderTheMessagesTheirHeadersName) {
  auto message = [](const std::string& from, const std::string& subject, const std::string& time,
                    std::vector<std::string> fields) {
    std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "From: " + from,
                                      "Subject: " + subject,
                                      "Date: Tue, 5 Mar 1996 " + time + " +0000"};
    lines.insert(lines.end(), fields.begin(), fields.end());
    lines.insert(lines.end(), {"", "body"});
    return test::CrLf(lines);
  };
  IndexRun f;
  f.addMailbox("list.mbx",
               message("Ann <a@b.c>", "Plan", "10:00:00", {"Message-ID: <a@list>"}) +
                   message("Bob <b@b.c>", "[list] Re: Plan", "12:00:00",
                           {"Message-ID: <c@list>", "References: <a@list>", " <b@list>"}) +
                   message("Cy <c@b.c>", "Something else", "13:00:00",
                           {"message-id: <d@list>", "In-Reply-To: <c@list>"}) +
                   message("Dee <d@b.c>", "Other", "09:00:00", {"Message-ID: <e@list>"}) +
                   message("Eve <e@b.c>", "Re: Plan", "14:00:00", {}));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const std::string page = f.page("list.mbx.index.htm");
  std::size_t depth = 0;
  ASSERT_EQ(test::ForeignMarkupInIndexPage(page, &depth), "");
  EXPECT_EQ(depth, 2u);
  std::vector<std::string> senders;
  for (const std::string& name : LinkedNames(page))
    senders.push_back(name.substr(name.find('(') + 1, name.find(')') - name.find('(') - 1));
  EXPECT_EQ(senders, (std::vector<std::string>{"Dee", "Ann", "Bob", "Cy", "Eve"}));
}

// The page by date goes by the moment each message names: a reply at 10:31
// -0400 comes after its 12:46 +0000 original, both shown at their own
// times; months get headings. A message without a Date field goes by its
// separator line's date, which names no zone.
TEST(IndexPageRun, DatesPageOrdersByMomentUnderMonthHeadings) {
  IndexRun f;
  f.addMailbox("zones.mbx",
               Message("Ann <a@b.c>", "Plan", "Mon, 31 Mar 1997 12:46:00 +0000") +
                   Message("Bob <b@b.c>", "Re: Plan", "Mon, 31 Mar 1997 10:31:00 -0400") +
                   Message("Cy <c@b.c>", "Early", "Tue, 4 Feb 1997 23:00:00 EST") +
                   Message("Dee <d@b.c>", "Late", "Tue, 1 Apr 1997 00:30:00 +0200") +
                   test::CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "From: Eve <e@b.c>",
                               "Subject: No Date field", "", "body"}));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const std::string dates = f.page("zones.mbx.dates.htm");
  ASSERT_EQ(test::ForeignMarkupInIndexPage(dates), "");
  std::vector<std::string> senders;
  for (const std::string& name : LinkedNames(dates))
    senders.push_back(name.substr(name.find('(') + 1, name.find(')') - name.find('(') - 1));
  EXPECT_EQ(senders, (std::vector<std::string>{"Eve", "Cy", "Ann", "Bob", "Dee"}));
  EXPECT_NE(dates.find("1997-03-31 10:31:00"), std::string::npos);
  std::vector<std::string> headings;
  for (auto p = dates.find("<h2>"); p != std::string::npos; p = dates.find("<h2>", p + 1))
    headings.push_back(dates.substr(p + 4, dates.find("</h2>", p) - p - 4));
  // Dee's 00:30 +0200 is 22:30 UTC of March 31, headed by the month it shows.
  EXPECT_EQ(headings, (std::vector<std::string>{"1996-03", "1997-02", "1997-03", "1997-04"}));
}

// A subject longer than the file name takes is shown whole.
TEST(IndexPageRun, SubjectsAreShownWhole) {
  const std::string subject(120, 'x');
  IndexRun f;
  f.addMailbox("long.mbx",
               Message("Ann <a@b.c>", subject + " end", "Mon, 31 Mar 1997 12:46:00 +0000"));
  ASSERT_EQ(f.run(), RunResult::Completed);
  for (const char* page : {"long.mbx.index.htm", "long.mbx.dates.htm"})
    EXPECT_NE(f.page(page).find(subject + " end</a>"), std::string::npos) << page;
}

// A message page beside an index page less what that adds: the security
// policy and style sheet in its head, its two navigation lines (counted
// into `navigationLines`) and the blank comment left of the top line's room.
std::string WithoutPageAdditions(std::string text, std::size_t& navigationLines) {
  const auto room = text.find("<!--");
  if (room != std::string::npos) {
    const auto close = text.find("-->", room);
    if (close != std::string::npos && text.find_first_not_of(' ', room + 4) == close)
      text.erase(room, close + 3 - room);
  }
  const std::string policy = "<meta http-equiv=\"Content-Security-Policy\"";
  const std::string styleEnd = "</STYLE>";
  const auto head = text.find(policy);
  const auto end = text.find(styleEnd);
  if (head != std::string::npos && end != std::string::npos && end > head)
    text.erase(head, end + styleEnd.size() - head);
  const std::string nav = "<DIV class=\"nav\">";
  for (auto at = text.find(nav); at != std::string::npos; at = text.find(nav, at)) {
    text.erase(at, text.find("</DIV>\r\n", at) + 8 - at);
    ++navigationLines;
  }
  return text;
}

// Everything but the pages is as a run without the option leaves it.
// Beside an index page the reply links are relative, and each message page
// has its policy, style and navigation lines; nothing else of the message
// files changes.
TEST(IndexPageRun, LeavesMessageFilesAndStatusLinesAsTheyWereButForRelativeReplyLinks) {
  const fs::path lkml = test::SharedCorpusFile("notmuch-lkml.mbx");
  PARLUNE_SKIP_WITHOUT_CORPUS_FILE(lkml);
  std::map<bool, std::map<std::string, std::string>> trees;
  std::map<bool, std::vector<std::string>> status;
  for (bool on : {false, true}) {
    IndexRun f;
    f.options.setOn(Option::indexPages, on);
    f.options.set(Option::htmlOutput, "1");
    f.options.set(Option::threadReplies, "1");
    f.addMailbox("lkml.mbx", ReadWholeFile(lkml.string()));
    f.run();
    for (const auto& name : FilesIn(f.destDir, "lkml.mbx.index.htm")) {
      std::string text = Replace(ReadWholeFile(f.destDir + "/" + name), f.destDir, "{DEST}");
      if (!on) text = Replace(Replace(text, "href=\"file://{DEST}/", "href=\""), "> {DEST}/", "> ");
      std::size_t navigationLines = 0;
      if (on) text = WithoutPageAdditions(text, navigationLines);
      EXPECT_EQ(navigationLines, on ? 2u : 0u) << name;
      trees[on][name] = text;
    }
    for (const auto& line : f.observer.status)
      status[on].push_back(Replace(Replace(line, f.destDir, "{DEST}"), f.sourceDir, "{SRC}"));
    EXPECT_EQ(fs::exists(f.destDir + "/lkml.mbx.index.htm"), on);
  }
  EXPECT_EQ(trees[true].size(), trees[false].size());
  EXPECT_TRUE(trees[true] == trees[false]);  // not printed: megabytes of mail
  EXPECT_EQ(status[true], status[false]);
  std::size_t links = 0;
  for (const auto& [name, text] : trees[true]) {
    EXPECT_EQ(text.find("file://"), std::string::npos) << name;
    links += text.find("to this message can be found in: <a href=\"") != std::string::npos;
  }
  EXPECT_GT(links, 0u);
}

// A platform in a zone five hours behind UTC, captured for one test: the
// capture is the process's, so it is put back to UTC afterwards.
class FiveHoursBehindUtc : public test::FaultPlatform {
 public:
  FiveHoursBehindUtc() { CaptureTimeZone(*this); }
  ~FiveHoursBehindUtc() override {
    zone_ = {};
    CaptureTimeZone(*this);
  }
  TimeZoneInfo timeZone() override { return zone_; }

 private:
  TimeZoneInfo zone_{300, false};
};

TEST(IndexPageRun, TakenNameIsNumberedAndThePageIsDatedAndReadOnly) {
  FiveHoursBehindUtc zone;
  IndexRun f;
  f.options.setOn(Option::setFileDates, true);
  f.options.setOn(Option::readOnlyFiles, true);
  f.addMailbox("in.mbx", Message("Ann <a@b.c>", "Plan", "Tue, 5 Mar 1996 10:00:00 +0000"));
  test::WriteWholeFile(f.destDir + "/in.mbx.index.htm", "older");
  ASSERT_EQ(f.run(), RunResult::Completed);

  EXPECT_EQ(f.page("in.mbx.index.htm"), "older");
  const std::string path = f.destDir + "/in.mbx.index1.htm";
  EXPECT_EQ(LinkedNames(f.page("in.mbx.index1.htm")), std::vector<std::string>{"Plan(Ann).txt"});
  // The page by date had its name free, and the two lead to each other by
  // the names they got.
  EXPECT_EQ(LinkedNames(f.page("in.mbx.index1.htm"), kNavLink),
            std::vector<std::string>{"in.mbx.dates.htm"});
  EXPECT_EQ(LinkedNames(f.page("in.mbx.dates.htm"), kNavLink),
            std::vector<std::string>{"in.mbx.index1.htm"});
  chmod((f.destDir + "/in.mbx.dates.htm").c_str(), 0644);
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                      "File '" + f.destDir +
                          "/in.mbx.index.htm' already exists, creating a "
                          "unique name ..."),
            f.observer.status.end());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // The run's date, as message files get theirs: the fixed clock's
  // 2026-01-02 03:04:05 local is 08:04:05 UTC, 20455 days after 1970-01-01
  // (56 years of which 14 leap, and one day) and 29045 seconds.
  EXPECT_EQ(st.st_mtim.tv_sec, 1767341045);
  chmod(path.c_str(), 0644);
}

TEST(IndexPageRun, FailedPageIsLeftOutWithAStatusLine) {
  IndexRun f;
  f.addMailbox("in.mbx", Message("Ann <a@b.c>", "Plan", "Tue, 5 Mar 1996 10:00:00 +0000"));
  f.platform.failOn(test::FaultPlatform::Op::Write, ENOSPC, 2);  // the page's write
  ASSERT_EQ(f.run(), RunResult::Completed);
  EXPECT_FALSE(fs::exists(f.destDir + "/in.mbx.index.htm"));
  EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                      "Could not write index page '" + f.destDir + "/in.mbx.index.htm' (error 61)"),
            f.observer.status.end());
  EXPECT_TRUE(f.observer.boxes.empty());
}

// A mailbox of this many messages makes pages of some 300 KB: they go out
// in several pieces while they are made.
constexpr int kManyMessages = 1000;

std::string ManyMessages() {
  std::string mailbox;
  for (int i = 0; i < kManyMessages; ++i) {
    char subject[16], date[48];
    std::snprintf(subject, sizeof subject, "Topic %04d", i);
    std::snprintf(date, sizeof date, "Tue, 5 Mar 1996 %02d:%02d:%02d +0000", i / 3600, i / 60 % 60,
                  i % 60);
    mailbox += Message("Ann <a@b.c>", subject, date);
  }
  return mailbox;
}

TEST(IndexPageRun, PagesOfManyMessagesAreWrittenWholeOnOneThreadOrTwo) {
  std::vector<std::string> expected;
  for (int i = 0; i < kManyMessages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Topic %04d(Ann).txt", i);
    expected.push_back(name);
  }
  std::map<RunThreads, std::vector<std::string>> pagesBy;
  for (RunThreads threads : {RunThreads::One, RunThreads::Two}) {
    IndexRun f;
    f.addMailbox("many.mbx", ManyMessages());
    ASSERT_EQ(f.run(threads), RunResult::Completed);
    for (const char* name : {"many.mbx.index.htm", "many.mbx.dates.htm"}) {
      const std::string page = f.page(name);
      EXPECT_GT(page.size(), 200'000u) << name;
      EXPECT_EQ(test::ForeignMarkupInIndexPage(page), "") << name;
      // Messages a minute apart: both orders are the writing order.
      EXPECT_EQ(LinkedNames(page), expected) << name;
      EXPECT_TRUE(page.ends_with("</body>\r\n</html>\r\n")) << name;
      pagesBy[threads].push_back(page);
    }
  }
  EXPECT_EQ(pagesBy[RunThreads::One], pagesBy[RunThreads::Two]);
}

TEST(IndexPageRun, PagesFailingAfterTheirFirstPieceAreLeftOut) {
  IndexRun f;
  f.addMailbox("many.mbx", ManyMessages());
  // One write per message file, then the pages' pieces: the first goes out,
  // every write after it fails.
  f.platform.failOn(test::FaultPlatform::Op::Write, ENOSPC, kManyMessages + 2, -1);
  ASSERT_EQ(f.run(), RunResult::Completed);
  for (const char* name : {"many.mbx.index.htm", "many.mbx.dates.htm"}) {
    const std::string path = f.destDir + "/" + name;
    EXPECT_FALSE(fs::exists(path)) << name;
    EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                        "Could not write index page '" + path + "' (error 61)"),
              f.observer.status.end())
        << name;
  }
  // Nothing else is left: no piece of a page under any name.
  for (const auto& entry : fs::directory_iterator(f.destDir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.ends_with("(Ann).txt") || name == "index.htm") << name;
  }
  EXPECT_TRUE(f.observer.boxes.empty());
}

TEST(IndexPageRun, CancelledMailboxGetsNoPage) {
  IndexRun f;
  f.addMailbox("in.mbx", Message("Ann <a@b.c>", "One", "Tue, 5 Mar 1996 10:00:00 +0000") +
                             Message("Ann <a@b.c>", "Two", "Tue, 5 Mar 1996 10:00:00 +0000"));
  f.observer.onPump = [&] { f.observer.cancel = true; };
  EXPECT_EQ(f.run(), RunResult::EndedEarly);
  EXPECT_FALSE(fs::exists(f.destDir + "/in.mbx.index.htm"));
}

}  // namespace
}  // namespace parlune
