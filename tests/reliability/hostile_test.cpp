// The hostile corpus: mailboxes and destinations built to make a run write
// outside its destination, follow a planted link, hang on a device, lose
// text, or let mail text become markup. Each case lives in
// tests/data/hostile/<case>/:
//   case.txt     what the case is and what must come of it (the "#" lines),
//                then its setup, one directive a line (listed below);
//   mailbox.mbx  the mailbox ({SRC} and {TMP} stand for the run's source
//                directory and its temporary directory);
//   status.txt   every status line the run must append;
//   expected/    every regular file the destination must hold, byte for byte.
// Status lines and files name the temporary directory (which holds the
// source directory in/ and the destination out/) {TMP}, and the clock {NOW}.
//
// Beyond its own expectations every case must: complete; leave every entry
// planted in or beside the destination as it was; write nothing outside the
// destination; give every message file a sound name; and, in HTML, pass the
// strict scanner. The huge cases (a 100 MB line, a million-line message) are
// generated here rather than kept as files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/engine/run.h"
#include "support/case_names.h"
#include "support/output_checks.h"
#include "support/run_fixture.h"
#include "support/strict_html.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using ::parlune::test::PrintTo;
using Lines = std::vector<std::string>;

const fs::path kCorpus = fs::path(PARLUNE_TEST_DATA_DIR) / "hostile";

std::string Replaced(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (std::size_t at = text.find(key); at != std::string::npos;
         at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

Lines ReadLines(const fs::path& path) {
  Lines lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What is planted before the run, and must be found unchanged after it.
struct Planted {
  enum Kind { Link, Fifo, Directory } kind;
  std::string path;
  std::string target;  // a link's
};

// The directives of case.txt:
//   option KEY=VALUE        an option, as the option set takes it
//   copy-attachments        the "Copy Attachments" check mark
//   attachment-dir DIR      the attachment directory
//   source NAME TEXT        a file {SRC}/NAME holding TEXT
//   source-fifo NAME        a FIFO at {SRC}/NAME
//   source-link NAME -> TARGET  a symbolic link {SRC}/NAME to TARGET
//   plant-link NAME -> TARGET   a symbolic link {DEST}/NAME to TARGET
//   plant-fifo NAME         a FIFO {DEST}/NAME
//   plant-dir NAME          a directory {DEST}/NAME
//   outside NAME TEXT       a file {TMP}/NAME beside the destination
// Only the names of planted entries may hold blanks. Arguments may name
// {SRC}, {DEST} and {TMP}.
struct Case {
  std::string name;
  std::vector<std::pair<std::string, std::string>> directives;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    if (!entry.is_directory()) continue;
    Case c{entry.path().filename(), {}};
    for (const std::string& line : ReadLines(entry.path() / "case.txt")) {
      if (line.empty() || line[0] == '#') continue;
      const std::size_t blank = line.find(' ');
      c.directives.emplace_back(line.substr(0, blank),
                                blank == std::string::npos ? "" : line.substr(blank + 1));
    }
    cases.push_back(c);
  }
  std::sort(cases.begin(), cases.end(),
            [](const Case& a, const Case& b) { return a.name < b.name; });
  return cases;
}

std::pair<std::string, std::string> SplitFirst(const std::string& text, char at) {
  const std::size_t split = text.find(at);
  if (split == std::string::npos) return {text, ""};
  return {text.substr(0, split), text.substr(split + 1)};
}

// Every entry under the temporary directory but the destination, with its content.
std::map<std::string, std::string> Outside(const RunFixture& f) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(f.temp.path()); it != fs::end(it); ++it) {
    if (it->path() == f.destDir) {
      it.disable_recursion_pending();
      continue;
    }
    const auto status = it->symlink_status();
    entries[it->path()] = fs::is_regular_file(status) ? ReadWholeFile(it->path())
                          : fs::is_symlink(status) ? "-> " + fs::read_symlink(it->path()).string()
                                                   : "(other)";
  }
  return entries;
}

class Hostile : public testing::TestWithParam<Case> {};

TEST_P(Hostile, OutcomeAsStated) {
  const Case& c = GetParam();
  const fs::path dir = kCorpus / c.name;
  RunFixture f;
  const std::map<std::string, std::string> paths = {{"{SRC}", f.sourceDir},
                                                    {"{DEST}", f.destDir + "/"},
                                                    {"{TMP}", f.temp.path()},
                                                    {"{NOW}", kFixedNow}};
  f.options.set(Option::stattext, "Everything");  // every saved file is named in a line
  std::vector<Planted> planted;
  for (const auto& [directive, argument] : c.directives) {
    const std::string arg = Replaced(argument, paths);
    const auto [name, rest] = SplitFirst(arg, ' ');
    const std::size_t arrow = arg.find(" -> ");
    const std::string linkName = arg.substr(0, arrow);
    const std::string linkTarget = arrow == std::string::npos ? "" : arg.substr(arrow + 4);
    if (directive == "option") {
      const auto [key, value] = SplitFirst(arg, '=');
      const auto option = OptionByKey(key);
      ASSERT_TRUE(option) << key;
      f.options.set(*option, value);
    } else if (directive == "copy-attachments") {
      f.inputs.copyAttachments = true;
    } else if (directive == "attachment-dir") {
      f.inputs.attachmentDirectory = arg;
    } else if (directive == "source") {
      fs::create_directories(fs::path(f.sourceDir + "/" + name).parent_path());
      WriteWholeFile(f.sourceDir + "/" + name, rest);
    } else if (directive == "source-fifo") {
      ASSERT_EQ(mkfifo((f.sourceDir + "/" + name).c_str(), 0644), 0);
    } else if (directive == "source-link") {
      ASSERT_EQ(symlink(linkTarget.c_str(), (f.sourceDir + "/" + linkName).c_str()), 0) << arg;
    } else if (directive == "plant-link") {
      ASSERT_EQ(symlink(linkTarget.c_str(), (f.destDir + "/" + linkName).c_str()), 0) << arg;
      planted.push_back({Planted::Link, f.destDir + "/" + linkName, linkTarget});
    } else if (directive == "plant-fifo") {
      ASSERT_EQ(mkfifo((f.destDir + "/" + arg).c_str(), 0644), 0);
      planted.push_back({Planted::Fifo, f.destDir + "/" + arg, ""});
    } else if (directive == "plant-dir") {
      ASSERT_TRUE(fs::create_directory(f.destDir + "/" + arg));
      planted.push_back({Planted::Directory, f.destDir + "/" + arg, ""});
    } else if (directive == "outside") {
      WriteWholeFile(f.temp.file(name), rest);
    } else {
      FAIL() << "unknown directive " << directive;
    }
  }
  f.addMailbox("mailbox.mbx", Replaced(ReadWholeFile(dir / "mailbox.mbx"), paths));
  const auto outsideBefore = Outside(f);

  ASSERT_EQ(f.run(), RunResult::Completed);

  // Its own expectations: the status lines and the destination's files.
  const std::map<std::string, std::string> shown = {{f.temp.path(), "{TMP}"}, {kFixedNow, "{NOW}"}};
  Lines status;
  for (const std::string& line : f.observer.status) status.push_back(Replaced(line, shown));
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(f.destDir))
    if (entry.is_regular_file() && !entry.is_symlink())
      files[entry.path().filename()] = Replaced(ReadWholeFile(entry.path()), shown);
  if (std::getenv("PARLUNE_HOSTILE_WRITE") != nullptr) {  // to draft the expectations of a new case
    std::ofstream(dir / "status.txt", std::ios::binary) << [&] {
      std::string all;
      for (const std::string& line : status) all += line + "\n";
      return all;
    }();
    fs::create_directories(dir / "expected");
    for (const auto& [name, content] : files) WriteWholeFile(dir / "expected" / name, content);
  }
  EXPECT_EQ(status, ReadLines(dir / "status.txt"));
  std::map<std::string, std::string> expected;
  if (fs::exists(dir / "expected"))
    for (const auto& entry : fs::directory_iterator(dir / "expected"))
      expected[entry.path().filename()] = ReadWholeFile(entry.path());
  EXPECT_EQ(files, expected);
  EXPECT_TRUE(f.observer.boxes.empty()) << f.observer.boxes.front();

  // What every case must hold.
  EXPECT_EQ(Outside(f), outsideBefore) << "something outside the destination changed";
  for (const Planted& p : planted) {
    const auto st = fs::symlink_status(p.path);
    switch (p.kind) {
      case Planted::Link:
        EXPECT_TRUE(fs::is_symlink(st) && fs::read_symlink(p.path) == p.target) << p.path;
        break;
      case Planted::Fifo:
        EXPECT_TRUE(fs::is_fifo(st)) << p.path;
        break;
      case Planted::Directory:
        EXPECT_TRUE(fs::is_directory(st) && fs::is_empty(p.path)) << p.path;
        break;
    }
  }
  const bool html = f.options.isOn(Option::addhtml);
  for (const std::string& path : SavedPaths(f.observer.status)) {
    const std::string name = fs::path(path).filename();
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(f.destDir)) << path;
    EXPECT_EQ(BadFileName(name), "") << name;
    if (html) {
      EXPECT_EQ(ForeignMarkupInFile(ReadWholeFile(path), f.options.isOn(Option::ETFtoHTML)), "")
          << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, Hostile, testing::ValuesIn(AllCases()), [](const auto& p) {
  std::string name = p.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

// ------------------------------------------------------------ huge input

// A line of 100 MB, in text with the entire header kept: the line comes
// out whole, and the message after it is untouched.
TEST(HostileHuge, LineOf100Megabytes) {
  RunFixture f;
  SetConservingOptions(f.options);
  std::string mailbox = "From a@b.c Tue Mar  5 10:20:30 1996\r\nSubject: Big\r\n\r\n";
  static constexpr char kPiece[] = "<script>x</script> \t\0\xff http://h.org/ ";
  const std::string piece(kPiece, sizeof kPiece - 1);
  const std::size_t pieces = (100u << 20) / piece.size();
  mailbox.reserve(mailbox.size() + pieces * piece.size() + 200);
  for (std::size_t i = 0; i < pieces; ++i) mailbox += piece;
  mailbox += "\r\nFrom a@b.c Wed Mar  6 10:20:30 1996\r\nSubject: After\r\n\r\nsmall\r\n";
  f.addMailbox("big.mbx", mailbox);
  ASSERT_EQ(f.run(), RunResult::Completed);
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_TRUE(ReadWholeFile(saved[0]) + ReadWholeFile(saved[1]) == mailbox);
}

// A long line of hostile markup (2 MB) in HTML with enriched text converted:
// every piece of it comes out marked up the same way, with no foreign markup.
TEST(HostileHuge, LongHostileLineInHtml) {
  RunFixture f;
  f.options.setOn(Option::addhtml, true);
  f.options.setOn(Option::ETFtoHTML, true);
  f.options.set(Option::stattext, "Everything");
  const std::string piece = "<bold>a</bold> <script>x http://h.org/\"y <<z> ";
  std::string line;
  while (line.size() + piece.size() <= (2u << 20)) line += piece;
  const std::size_t pieces = line.size() / piece.size();
  f.addMailbox("big.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Big", "Status: RO",
                                "", line}));
  ASSERT_EQ(f.run(), RunResult::Completed);
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 1u);
  const std::string html = ReadWholeFile(saved[0]);
  EXPECT_EQ(ForeignMarkupInFile(html, true), "");
  const std::string marked =
      "<b>a</b> &lt;script&gt;<!?>x <a href=\"http://h.org/%22y\">http://h.org/\"y</a> &lt;z&gt; ";
  std::size_t count = 0;
  for (std::size_t at = html.find(marked); at != std::string::npos;
       at = html.find(marked, at + marked.size()))
    ++count;
  EXPECT_EQ(count, pieces);
}

// One message of a million lines, in text with the entire header kept: all
// of them come out, in order.
TEST(HostileHuge, MessageOfAMillionLines) {
  RunFixture f;
  SetConservingOptions(f.options);
  std::string mailbox = "From a@b.c Tue Mar  5 10:20:30 1996\r\nSubject: Long\r\n\r\n";
  for (int i = 0; i < 1000000; ++i) mailbox += "line " + std::to_string(i) + "\r\n";
  f.addMailbox("long.mbx", mailbox);
  ASSERT_EQ(f.run(), RunResult::Completed);
  const Lines saved = SavedPaths(f.observer.status);
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(ReadWholeFile(saved[0]), mailbox);
  EXPECT_EQ(f.observer.status[f.observer.status.size() - 2],
            " 1 messages extracted from long.mbx at " + std::string(kFixedNow));
}

}  // namespace
}  // namespace parlune::test
