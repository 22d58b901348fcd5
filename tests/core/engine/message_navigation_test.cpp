// Navigation lines on message pages: the neighbours of each page in the two
// index orders, and whole runs whose pages get the lines, keep their dates
// and attributes, link only files that are there, and stay whole when a
// page cannot be rewritten.
#include "core/engine/message_navigation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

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
    struct stat st {};
    ASSERT_EQ(::stat((f.destDir + "/" + page.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);
    // The message's date, 1996-03-05 in the local zone of the test (UTC).
    EXPECT_GE(st.st_mtim.tv_sec, 826005600 - 86400);
    EXPECT_LE(st.st_mtim.tv_sec, 826005600 + 2 * 86400);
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

// A platform that cannot create the file that would replace one page.
class OnePageStuck : public test::FixedClockPlatform {
 public:
  explicit OnePageStuck(std::string stuck) : stuck_(std::move(stuck)) {}
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override {
    if (path.ends_with("/" + stuck_)) {
      error = ENOSPC;
      return nullptr;
    }
    return FixedClockPlatform::createFile(path, error);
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
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.destDir)) ++entries;
  EXPECT_EQ(entries, 7u);  // four pages, two index pages and index.htm, no leftover
}

}  // namespace
}  // namespace parlune
