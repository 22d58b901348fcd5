// Navigation lines on message pages: the neighbours of each page in the two
// index orders, and whole runs whose pages get the lines, keep their dates
// and attributes, link only files that are there, and stay whole when a
// page cannot be rewritten.
#include "core/engine/message_navigation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <set>

#include "core/base/failure_codes.h"
#include "core/base/numbers.h"
#include "core/engine/run_texts.h"
#include "support/run_fixture.h"
#include "support/temp_dir.h"

namespace parlune {
namespace {

namespace fs = std::filesystem;
using test::ReadWholeFile;
constexpr std::size_t kNone = PageNeighbours::kNone;

IndexEntry Entry(const std::string& subject, int day, const std::string& id,
                 std::vector<std::string> references) {
  IndexEntry e;
  e.fileName = subject + std::to_string(day) + ".htm";
  e.subjectLine = "Subject: " + subject;
  e.date.year = 2001;
  e.date.month = 1;
  e.date.day = static_cast<std::int16_t>(day);
  e.threadKeys = {id, std::move(references)};
  return e;
}

// A thread whose second reply to the first message follows a deeper chain,
// and another thread dated between them: the orders by date and by thread
// differ, "next in thread" stops at the thread's end, and a reply's parent
// is the message its references name, not the one listed before it.
TEST(PageNeighbours, FollowTheDateAndThreadOrders) {
  const std::vector<IndexEntry> entries = {
      Entry("Plan", 1, "a@x", {}),                  // 0
      Entry("Re: Plan", 3, "b@x", {"a@x"}),         // 1 answers 0
      Entry("Other", 2, "o@x", {}),                 // 2
      Entry("Re: Plan", 4, "c@x", {"a@x", "b@x"}),  // 3 answers 1
      Entry("Re: Plan", 5, "d@x", {"a@x"}),         // 4 answers 0
  };
  struct Expected {
    std::size_t earlier, later, previousInThread, nextInThread, answers;
    std::vector<std::size_t> replies;
  };
  const Expected expected[] = {
      {kNone, 2, kNone, 1, kNone, {1, 4}}, {2, 3, 0, 3, 0, {3}},
      {0, 1, kNone, kNone, kNone, {}},     {1, 4, 1, 4, 1, {}},
      {3, kNone, 3, kNone, 0, {}},
  };
  const std::vector<PageNeighbours> all = NeighboursOf(entries);
  ASSERT_EQ(all.size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(all[i].earlier, expected[i].earlier);
    EXPECT_EQ(all[i].later, expected[i].later);
    EXPECT_EQ(all[i].previousInThread, expected[i].previousInThread);
    EXPECT_EQ(all[i].nextInThread, expected[i].nextInThread);
    EXPECT_EQ(all[i].answers, expected[i].answers);
    EXPECT_EQ(all[i].replies, expected[i].replies);
  }
}

TEST(PageNeighbours, LineHoldsOnlyRelativeEncodedLinksThatExist) {
  std::vector<IndexEntry> entries = {Entry("A \"<b>\" & %", 1, "a@x", {}),
                                     Entry("Re: A", 2, "b@x", {"a@x"})};
  const std::vector<PageNeighbours> all = NeighboursOf(entries);
  const IndexPageNames names{"box one.index.htm", "box one.dates.htm"};
  EXPECT_EQ(NavigationLine(entries, all[1], names),
            "<DIV class=\"nav\"><a href=\"box%20one.index.htm\" rel=\"index\">Index</a>"
            "<a href=\"box%20one.dates.htm\">By date</a>"
            "<a href=\"A%20%22%3Cb%3E%22%20%26%20%251.htm\" rel=\"prev\">&larr; Earlier</a>"
            "<a href=\"A%20%22%3Cb%3E%22%20%26%20%251.htm\">&uarr; Previous in thread</a>"
            "<a href=\"A%20%22%3Cb%3E%22%20%26%20%251.htm\">In reply to</a></DIV>\r\n");
  EXPECT_EQ(NavigationLine(entries, all[0], names),
            "<DIV class=\"nav\"><a href=\"box%20one.index.htm\" rel=\"index\">Index</a>"
            "<a href=\"box%20one.dates.htm\">By date</a>"
            "<a href=\"Re%3A%20A2.htm\" rel=\"next\">Later &rarr;</a>"
            "<a href=\"Re%3A%20A2.htm\">&darr; Next in thread</a>"
            "<span>Replies: <a href=\"Re%3A%20A2.htm\">1</a></span></DIV>\r\n");
}

// ----------------------------------------------------------------- runs

std::string Message(const std::string& subject, const std::string& time,
                    std::vector<std::string> fields) {
  std::vector<std::string> lines = {"From a@b.c Tue Mar  5 10:20:30 1996", "From: Ann <a@b.c>",
                                    "Subject: " + subject,
                                    "Date: Tue, 5 Mar 1996 " + time + " +0000"};
  lines.insert(lines.end(), fields.begin(), fields.end());
  lines.insert(lines.end(), {"", "body"});
  return test::CrLf(lines);
}

std::string ListMailbox() {
  return Message("Plan", "10:00:00", {"Message-ID: <a@l>"}) +
         Message("Re: Plan", "11:00:00", {"Message-ID: <b@l>", "In-Reply-To: <a@l>"}) +
         Message("Other", "12:00:00", {"Message-ID: <c@l>"}) +
         Message("Re: Plan", "13:00:00", {"Message-ID: <d@l>", "References: <a@l> <b@l>"});
}

struct Page {
  std::string name, content;
};

std::vector<Page> MessagePages(const std::string& dir) {
  std::vector<Page> pages;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (name == "index.htm" || name.ends_with(".index.htm") || name.ends_with(".dates.htm") ||
        !name.ends_with(".htm"))
      continue;
    pages.push_back({name, ReadWholeFile(e.path())});
  }
  return pages;
}

std::vector<std::string> NavigationLines(const std::string& content) {
  std::vector<std::string> lines;
  const std::string open = "<DIV class=\"nav\">";
  for (auto at = content.find(open); at != std::string::npos; at = content.find(open, at + 1))
    lines.push_back(content.substr(at, content.find("\r\n", at) - at));
  return lines;
}

std::string Decoded(const std::string& href) {
  std::string name;
  for (std::size_t i = 0; i < href.size(); ++i) {
    if (href[i] == '%') {
      name += static_cast<char>(std::stoi(href.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      name += href[i];
    }
  }
  return name;
}

std::vector<std::string> Hrefs(const std::string& line) {
  std::vector<std::string> hrefs;
  const std::string open = "href=\"";
  for (auto at = line.find(open); at != std::string::npos; at = line.find(open, at + 1)) {
    const auto start = at + open.size();
    hrefs.push_back(line.substr(start, line.find('"', start) - start));
  }
  return hrefs;
}

struct NavigationRun : test::RunFixture {
  NavigationRun() {
    options.setOn(Option::indexPages, true);
    options.setOn(Option::htmlOutput, true);
    options.setOn(Option::decodeMime, true);
    options.setOn(Option::threadReplies, true);
    options.setOn(Option::readOnlyFiles, true);
    options.set(Option::fileExtension, "htm");
  }
};

// The page has its message's date, 1996-03-05 in the local zone of the
// test (UTC), and is read-only.
void ExpectDatedAndReadOnly(const std::string& dir, const std::string& name) {
  SCOPED_TRACE(name);
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/" + name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_GE(st.st_mtim.tv_sec, 826005600 - 86400);
  EXPECT_LE(st.st_mtim.tv_sec, 826005600 + 2 * 86400);
}

// Every page gets the same line at its top (after its head) and at its end;
// every link in it names a file of the folder, relative; the page keeps its
// message's date and its read-only attribute.
TEST(NavigationRun, EveryPageLeadsOnlyToFilesOfItsFolderAndKeepsDateAndAttribute) {
  NavigationRun f;
  f.addMailbox("list.mbx", ListMailbox());
  ASSERT_EQ(f.run(), RunResult::Completed);
  const std::vector<Page> pages = MessagePages(f.destDir);
  ASSERT_EQ(pages.size(), 4u);
  std::set<std::string> targets;
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    const std::vector<std::string> lines = NavigationLines(page.content);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_LT(page.content.find("</HEAD>"), page.content.find(lines[0]));
    EXPECT_TRUE(page.content.ends_with(lines[1] + "\r\n"));
    for (const std::string& href : Hrefs(lines[0])) {
      EXPECT_EQ(href.find('/'), std::string::npos) << href;
      EXPECT_TRUE(fs::is_regular_file(f.destDir + "/" + Decoded(href))) << href;
      targets.insert(Decoded(href));
    }
    ExpectDatedAndReadOnly(f.destDir, page.name);
  }
  // Both index pages and every page are reached from some page.
  EXPECT_EQ(targets.size(), pages.size() + 2);
}

// The message the second reply answers is the first reply (its References
// say so), and the first message lists both replies.
TEST(NavigationRun, ThreadLinksFollowTheIdentifiers) {
  NavigationRun f;
  f.addMailbox("list.mbx", ListMailbox());
  ASSERT_EQ(f.run(), RunResult::Completed);
  std::map<std::string, std::string> lineOf;
  for (const Page& page : MessagePages(f.destDir))
    lineOf[page.name] = NavigationLines(page.content).at(0);
  ASSERT_EQ(lineOf.count("Plan(Ann).htm"), 1u);
  ASSERT_EQ(lineOf.count("Re  Plan(Ann)1.htm"), 1u);
  EXPECT_NE(
      lineOf["Plan(Ann).htm"].find("<span>Replies: <a href=\"Re%20%20Plan%28Ann%29.htm\">1</a>"),
      std::string::npos);
  EXPECT_EQ(lineOf["Plan(Ann).htm"].find("Re%20%20Plan%28Ann%291.htm\">2"), std::string::npos);
  EXPECT_NE(lineOf["Re  Plan(Ann)1.htm"].find("<a href=\"Re%20%20Plan%28Ann%29.htm\">In reply to"),
            std::string::npos);
}

// A platform on which one page cannot be updated in place (it is rewritten
// instead), whichever thread asks.
class NoUpdateInPlace : public test::FixedClockPlatform {
 public:
  explicit NoUpdateInPlace(std::string page) : page_(std::move(page)) {}
  std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path, OpenedFileState& state,
                                                 int& error) override {
    if (path.ends_with("/" + page_)) {
      error = EACCES;
      return nullptr;
    }
    return FixedClockPlatform::openForUpdating(path, state, error);
  }

 private:
  std::string page_;
};

// A platform that can neither update one page in place nor create the file
// that would replace it.
class OnePageStuck : public NoUpdateInPlace {
 public:
  explicit OnePageStuck(std::string stuck) : NoUpdateInPlace(stuck), stuck_(std::move(stuck)) {}
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override {
    if (path.ends_with("/" + stuck_)) {
      error = ENOSPC;
      return nullptr;
    }
    return NoUpdateInPlace::createFile(path, error);
  }

 private:
  std::string stuck_;
};

TEST(NavigationRun, PageThatCannotBeRewrittenStaysWholeAndTheOthersGetTheirLines) {
  NavigationRun f;
  f.options.setOn(Option::threadReplies, false);
  f.addMailbox("list.mbx", ListMailbox());
  OnePageStuck platform("Other(Ann).htm");
  ASSERT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform), RunResult::Completed);
  EXPECT_TRUE(f.observer.boxes.empty());
  for (const Page& page : MessagePages(f.destDir)) {
    SCOPED_TRACE(page.name);
    const bool stuck = page.name == "Other(Ann).htm";
    EXPECT_EQ(NavigationLines(page.content).size(), stuck ? 0u : 2u);
    EXPECT_TRUE(page.content.find("</HTML>\r\n") != std::string::npos);
    ExpectDatedAndReadOnly(f.destDir, page.name);
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.destDir)) ++entries;
  EXPECT_EQ(entries, 7u);  // four pages, two index pages and index.htm, no leftover
}

// ------------------------------------------------------- room on the page

TEST(NavigationRoom, FilledOnlyWhenTheTextFitsAndThenEndsWithIt) {
  struct Case {
    std::size_t text, room;
    bool fits;
  };
  const Case cases[] = {{0, 7, true},  {10, 17, true},     {11, 17, false},
                        {0, 6, false}, {1000, 1024, true}, {1018, 1024, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.text) + " in " + std::to_string(c.room));
    const std::string text(c.text, 'x');
    const std::optional<std::string> room = FilledRoom(text, c.room);
    ASSERT_EQ(room.has_value(), c.fits);
    if (!room) continue;
    EXPECT_EQ(room->size(), c.room);
    EXPECT_TRUE(room->ends_with("-->" + text));
    EXPECT_EQ(room->substr(0, room->size() - text.size()),
              "<!--" + std::string(c.room - text.size() - 7, ' ') + "-->");
  }
}

// A page keeps room after its head, found again only while it is empty.
TEST(NavigationRoom, ReservedAfterTheHead) {
  const std::string page = "<HTML>\r\n<HEAD><TITLE>t</TITLE></HEAD>\r\n\r\nbody<br>\r\n</HTML>\r\n";
  std::string reserved = page;
  ReserveNavigationRoom(reserved);
  const std::size_t top = page.find("</HEAD>\r\n") + 9;
  ASSERT_EQ(reserved.size(), page.size() + kTopNavigationRoom);
  EXPECT_EQ(NavigationRoomAt(reserved), static_cast<std::int64_t>(top));
  EXPECT_EQ(reserved.substr(0, top), page.substr(0, top));
  EXPECT_EQ(reserved.substr(top + kTopNavigationRoom), page.substr(top));
  EXPECT_EQ(NavigationRoomAt(page), -1);
  std::string filled = reserved;
  filled.replace(top, kTopNavigationRoom, *FilledRoom("<DIV>x</DIV>\r\n", kTopNavigationRoom));
  EXPECT_EQ(NavigationRoomAt(filled), -1);
  std::string headless = "<HTML>body</HTML>";
  ReserveNavigationRoom(headless);
  EXPECT_EQ(headless, "<HTML>body</HTML>");
}

// The page with every blank comment taken out.
std::string WithoutRooms(std::string content) {
  for (std::size_t at = content.find("<!--"); at != std::string::npos;
       at = content.find("<!--", at)) {
    const std::size_t end = content.find("-->", at);
    if (end == std::string::npos) break;
    if (content.find_first_not_of(' ', at + 4) == end)
      content.erase(at, end + 3 - at);
    else
      at = end;
  }
  return content;
}

std::map<std::string, std::string> PagesByName(const std::string& dir) {
  std::map<std::string, std::string> pages;
  for (Page& page : MessagePages(dir)) pages[page.name] = std::move(page.content);
  return pages;
}

// Filled in place, with the reply links in the same write, a page shows
// what rewriting it whole gives (apart from the blank comments); no page is
// created anew, and every page keeps its length as written.
TEST(NavigationRun, FilledInPlaceShowsWhatRewritingGives) {
  NavigationRun inPlace;
  inPlace.addMailbox("list.mbx", ListMailbox());
  ASSERT_EQ(inPlace.run(), RunResult::Completed);
  NavigationRun rewritten;
  rewritten.addMailbox("list.mbx", ListMailbox());
  rewritten.platform.failOn(test::FaultPlatform::Op::Update, EACCES, 1, -1);
  ASSERT_EQ(rewritten.run(), RunResult::Completed);

  const auto filled = PagesByName(inPlace.destDir);
  const auto whole = PagesByName(rewritten.destDir);
  ASSERT_EQ(filled.size(), 4u);
  ASSERT_EQ(whole.size(), 4u);
  for (const auto& [name, content] : filled) {
    SCOPED_TRACE(name);
    ASSERT_EQ(whole.count(name), 1u);
    EXPECT_EQ(whole.at(name).find("<!--"), std::string::npos);
    EXPECT_EQ(WithoutRooms(content), whole.at(name));
    EXPECT_EQ(NavigationLines(content).size(), 2u);
  }
  // The answered page ends with its links, then the line.
  const std::string& plan = filled.at("Plan(Ann).htm");
  const std::size_t links = plan.rfind("<hr>\r\nReply  1 to this message");
  ASSERT_NE(links, std::string::npos);
  EXPECT_EQ(NavigationLines(plan.substr(links)).size(), 1u);
  using Op = test::FaultPlatform::Op;
  EXPECT_EQ(inPlace.platform.calls(Op::Update), 4);
  EXPECT_EQ(inPlace.platform.calls(Op::Append), 0);
  EXPECT_EQ(rewritten.platform.calls(Op::Create), inPlace.platform.calls(Op::Create) + 4);
}

std::string ManyRepliesMailbox(int replies) {
  std::string box = Message("Plan", "10:00:00", {"Message-ID: <a@l>"});
  for (int r = 1; r <= replies; ++r)
    box += Message("Re: Plan", "11:" + std::to_string(10 + r) + ":00",
                   {"Message-ID: <r" + std::to_string(r) + "@l>", "In-Reply-To: <a@l>"});
  return box;
}

// However many reply links a page gets, they and its line go on its end in
// place. A top line that outgrows its room (a message with very many
// replies) has the page rewritten whole, the room giving way to the line;
// the other pages are still filled in place.
TEST(NavigationRun, TopLineTooLongForItsRoomHasThePageRewritten) {
  struct Case {
    int replies;
    bool rewritten;
  };
  for (const Case& c : {Case{14, false}, Case{40, true}}) {
    SCOPED_TRACE(std::to_string(c.replies) + " replies");
    NavigationRun f;
    f.addMailbox("list.mbx", ManyRepliesMailbox(c.replies));
    ASSERT_EQ(f.run(), RunResult::Completed);
    const auto pages = PagesByName(f.destDir);
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(c.replies + 1));
    for (const auto& [name, content] : pages) {
      SCOPED_TRACE(name);
      const bool answered = name == "Plan(Ann).htm";
      const std::vector<std::string> lines = NavigationLines(content);
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_TRUE(content.ends_with(lines[1] + "\r\n"));
      EXPECT_EQ(content.find("<!--") == std::string::npos, answered && c.rewritten);
      if (!answered) continue;
      EXPECT_NE(content.find("Reply  " + std::to_string(c.replies) + " to this message"),
                std::string::npos);
      EXPECT_EQ(lines[0].size() + 2 > kTopNavigationRoom - 7, c.rewritten);
    }
    // A page whose top line is too long for its room is not even opened
    // for updating.
    EXPECT_EQ(f.platform.calls(test::FaultPlatform::Op::Update), c.replies + !c.rewritten);
    // The index page gives each page's size as it ends.
    const std::string index = ReadWholeFile(f.destDir + "/list.mbx.index.htm");
    const std::string size =
        "\">" + Plain(static_cast<std::int64_t>(fs::file_size(f.destDir + "/Plan(Ann).htm"))) +
        " bytes<";
    EXPECT_NE(index.find("Plan</a></span><span class=\"size" + size), std::string::npos) << size;
  }
}

// A write in place fails (at the end, or in the room after the end got its
// line): the page stays whole, with its date and attribute, what was
// written stays, no box is shown, and the other pages get their lines.
TEST(NavigationRun, FailingWriteInPlaceLeavesThePageWhole) {
  struct Case {
    int failingWrite;
    std::size_t linesLeft;
  };
  for (const Case& c : {Case{1, 0}, Case{2, 1}}) {
    SCOPED_TRACE("write " + std::to_string(c.failingWrite));
    NavigationRun f;
    f.options.setOn(Option::threadReplies, false);
    f.addMailbox("list.mbx", ListMailbox());
    f.platform.failOn(test::FaultPlatform::Op::WriteAt, EIO, c.failingWrite);
    // One thread: the pages are filled in writing order, "Plan" first (two
    // threads take pages from both ends side by side, in no fixed order).
    ASSERT_EQ(f.run(RunThreads::One), RunResult::Completed);
    EXPECT_TRUE(f.observer.boxes.empty());
    for (const Page& page : MessagePages(f.destDir)) {
      SCOPED_TRACE(page.name);
      const bool failed = page.name == "Plan(Ann).htm";
      const std::vector<std::string> lines = NavigationLines(page.content);
      EXPECT_EQ(lines.size(), failed ? c.linesLeft : 2u);
      EXPECT_TRUE(page.content.starts_with("<!DOCTYPE"));
      EXPECT_NE(page.content.find("</HTML>\r\n"), std::string::npos);
      if (failed) {
        const std::size_t top = page.content.find("</HEAD>\r\n") + 9;
        EXPECT_EQ(page.content.substr(top, kTopNavigationRoom),
                  "<!--" + std::string(kTopNavigationRoom - 7, ' ') + "-->");
        EXPECT_GE(NavigationRoomAt(page.content), 0);
        EXPECT_TRUE(
            page.content.ends_with(c.linesLeft == 0 ? "</HTML>\r\n\r\n" : lines.back() + "\r\n"));
      }
      ExpectDatedAndReadOnly(f.destDir, page.name);
    }
  }
}

// A run with a second thread shares the pages out between its threads: the
// pages, their dates and attributes come out as a run on one thread makes
// them, a page that has to be rewritten (one of the last, which the second
// thread takes first) included.
TEST(NavigationRun, TwoThreadsWriteThePagesOneThreadWrites) {
  const std::string rewritten = "Re  Plan(Ann)4.htm";
  auto pagesOf = [&rewritten](RunThreads threads) {
    NavigationRun f;
    f.addMailbox("list.mbx", ListMailbox() + ManyRepliesMailbox(4));
    NoUpdateInPlace platform(rewritten);
    EXPECT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform, threads),
              RunResult::Completed);
    std::map<std::string, std::string> pages;
    for (const auto& [name, content] : PagesByName(f.destDir)) {
      struct stat st {};
      EXPECT_EQ(::stat((f.destDir + "/" + name).c_str(), &st), 0);
      pages[name] =
          content + "\n" + std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec);
    }
    return pages;
  };
  const auto one = pagesOf(RunThreads::One);
  ASSERT_EQ(one.size(), 9u);
  ASSERT_EQ(one.count(rewritten), 1u);
  EXPECT_EQ(pagesOf(RunThreads::Two), one);
  for (const auto& [name, page] : one) {
    SCOPED_TRACE(name);
    EXPECT_EQ(NavigationLines(page).size(), 2u);
    // Only the page that could not be updated was rewritten: it has no room left.
    EXPECT_EQ(page.find("<!--") == std::string::npos, name == rewritten);
  }
}

// A platform that runs out of memory when one page is opened to be updated.
class MemoryRunsOutOnOnePage : public test::FixedClockPlatform {
 public:
  explicit MemoryRunsOutOnOnePage(std::string page) : page_(std::move(page)) {}
  std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path, OpenedFileState& state,
                                                 int& error) override {
    if (path.ends_with("/" + page_)) throw std::bad_alloc();
    return FixedClockPlatform::openForUpdating(path, state, error);
  }

 private:
  std::string page_;
};

// Memory running out while the pages get their lines ends the mailbox as it
// does elsewhere, whichever thread the page fell to (the first page is the
// run's own thread's, the last the second thread's): the program goes on.
TEST(NavigationRun, MemoryRunningOutOnEitherThreadEndsTheMailboxAsAReadFailure) {
  for (const std::string page : {"Plan(Ann).htm", "Re  Plan(Ann)1.htm"}) {
    SCOPED_TRACE(page);
    NavigationRun f;
    f.addMailbox("list.mbx", ListMailbox());
    MemoryRunsOutOnOnePage platform(page);
    EXPECT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform), RunResult::EndedEarly);
    EXPECT_EQ(f.observer.boxes,
              std::vector<std::string>{"failure: " + ReadFailureText(FailureCode(ENOMEM))});
    EXPECT_NE(std::find(f.observer.status.begin(), f.observer.status.end(),
                        ReadErrorLine(test::kFixedNow)),
              f.observer.status.end());
    const std::vector<Page> pages = MessagePages(f.destDir);
    EXPECT_EQ(pages.size(), 4u);
    for (const Page& written : pages) ExpectDatedAndReadOnly(f.destDir, written.name);
  }
}

// As a user other than root: a read-only file cannot be opened for writing.
// Counts the message pages made anew, as a rewrite makes them.
class NotRoot : public test::FixedClockPlatform {
 public:
  std::atomic<int> pagesMadeAnew{0};

  std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path, OpenedFileState& state,
                                                 int& error) override {
    if (isReadOnly(path)) {
      error = EACCES;
      return nullptr;
    }
    return FixedClockPlatform::openForUpdating(path, state, error);
  }
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override {
    if (!path.ends_with(".index.htm") && !path.ends_with(".dates.htm") &&
        !path.ends_with("/index.htm"))
      ++pagesMadeAnew;
    return FixedClockPlatform::createFile(path, error);
  }
};

// Read-only pages are made read-only only when they get their lines, so
// that a user without root's rights fills them in place too, not by
// rewriting each one whole.
TEST(NavigationRun, PagesOfAUserWhoCannotWriteReadOnlyFilesAreFilledInPlace) {
  NavigationRun f;
  f.addMailbox("list.mbx", ListMailbox());
  NotRoot platform;
  ASSERT_EQ(RunExtraction(f.inputs, f.options, f.observer, platform), RunResult::Completed);
  EXPECT_EQ(platform.pagesMadeAnew.load(), 0);
  const std::vector<Page> pages = MessagePages(f.destDir);
  ASSERT_EQ(pages.size(), 4u);
  for (const Page& page : pages) {
    EXPECT_EQ(NavigationLines(page.content).size(), 2u) << page.name;
    ExpectDatedAndReadOnly(f.destDir, page.name);
  }
}

// A mailbox cancelled before its end gets no lines, but the pages it wrote
// still get their dates and attribute.
TEST(NavigationRun, PagesOfACancelledMailboxAreDatedAndReadOnly) {
  for (const RunThreads threads : {RunThreads::One, RunThreads::Two}) {
    NavigationRun f;
    f.addMailbox("list.mbx", ListMailbox());
    int pumps = 0;
    f.observer.onPump = [&] { f.observer.cancel = ++pumps == 2; };
    ASSERT_EQ(f.run(threads), RunResult::EndedEarly);
    const std::vector<Page> pages = MessagePages(f.destDir);
    ASSERT_FALSE(pages.empty());
    EXPECT_LT(pages.size(), 4u);
    for (const Page& page : pages) {
      EXPECT_TRUE(NavigationLines(page.content).empty()) << page.name;
      ExpectDatedAndReadOnly(f.destDir, page.name);
    }
  }
}

}  // namespace
}  // namespace parlune
