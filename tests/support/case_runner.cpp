/*
 * Drives whole runs described by case folders: CaseFoldersIn reads each case.txt into directive
 * and argument pairs, and RunCase puts real paths in for the placeholders, applies each directive
 * to the fixture, loads the input mailboxes in name order, snapshots the temporary directory
 * outside the destination, and runs. Afterwards it puts placeholders back in for the temporary
 * directory, case folder and clock in the status lines and destination files, and compares them
 * with status.txt and expected/. With PARLUNE_CASE_WRITE=1 it writes those expectations instead
 * and fails the case. The CaseRun keeps the planted entries and the snapshot for checks made after
 * RunCase returns.
 */
#include "support/case_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Keys are applied in map order, and each search resumes just past the inserted value, so a value
// that holds its own key is not replaced again. Example: "{DEST}" to "/t/out/" turns "{DEST}a
// {DEST}b" into "/t/out/a /t/out/b".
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
  // Binary mode keeps a "\r" at the end of lines, and a missing file yields no lines because the
  // stream fails on the first read.
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "a=b=c" split at '=' gives {"a", "b=c"}; text without the separator gives {text, ""}.
std::pair<std::string, std::string> SplitFirst(const std::string& text, char at) {
  const std::size_t split = text.find(at);
  if (split == std::string::npos) return {text, ""};
  return {text.substr(0, split), text.substr(split + 1)};
}

// Regular files (links not followed) under `dir`, by path relative to it.
std::map<std::string, std::string> FilesUnder(const fs::path& dir) {
  std::map<std::string, std::string> files;
  // A missing directory gives an empty map instead of reaching the iterator.
  if (!fs::exists(dir)) return files;
  // is_regular_file follows links, so the symlink test is what keeps links to files out of the
  // map.
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (!entry.is_symlink() && entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadWholeFile(entry.path());
  return files;
}

// The directives of case.txt:
//   option KEY=VALUE        an option, in its stored form (as a settings file holds it)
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
// {SRC}, {DEST}, {TMP} and {CASE}.
void Apply(const std::string& directive, const std::string& arg, CaseRun& run) {
  RunFixture& f = run.f;
  // Both splits are taken for every directive; each branch uses the one it needs.
  const auto [name, rest] = SplitFirst(arg, ' ');
  // The link name is everything before " -> ", so it may hold blanks; without an arrow, substr(0,
  // npos) is the whole argument and the target is empty.
  const std::size_t arrow = arg.find(" -> ");
  const std::string linkName = arg.substr(0, arrow);
  const std::string linkTarget = arrow == std::string::npos ? "" : arg.substr(arrow + 4);
  if (directive == "option") {
    // The key ends at the first '=', so a value may itself hold '='.
    const auto [key, value] = SplitFirst(arg, '=');
    const auto option = OptionByKey(key);
    // An ASSERT only leaves Apply; RunCase checks for the fatal failure after each directive.
    ASSERT_TRUE(option) << key;
    const auto stored = ConvertStoredValue(*option, value);
    ASSERT_TRUE(stored) << arg;
    f.options.set(*option, *stored);
  } else if (directive == "copy-attachments") {
    f.inputs.copyAttachments = true;
  } else if (directive == "attachment-dir") {
    f.inputs.attachmentDirectory = arg;
  } else if (directive == "source") {
    // Parent directories are made so that NAME may hold slashes.
    fs::create_directories(fs::path(f.sourceDir + "/" + name).parent_path());
    // The text is everything after the first blank, which is why a source's name cannot hold
    // blanks while its text can.
    WriteWholeFile(f.sourceDir + "/" + name, rest);
  } else if (directive == "source-fifo") {
    ASSERT_EQ(mkfifo((f.sourceDir + "/" + name).c_str(), 0644), 0);
  } else if (directive == "source-link") {
    ASSERT_EQ(symlink(linkTarget.c_str(), (f.sourceDir + "/" + linkName).c_str()), 0) << arg;
  } else if (directive == "plant-link") {
    ASSERT_EQ(symlink(linkTarget.c_str(), (f.destDir + "/" + linkName).c_str()), 0) << arg;
    // Recorded with the target, so that the entry can be checked unchanged after the run.
    run.planted.push_back({Planted::Link, f.destDir + "/" + linkName, linkTarget});
  } else if (directive == "plant-fifo") {
    // Planted FIFOs and directories take the whole argument as their name, so their names may hold
    // blanks.
    ASSERT_EQ(mkfifo((f.destDir + "/" + arg).c_str(), 0644), 0);
    run.planted.push_back({Planted::Fifo, f.destDir + "/" + arg, ""});
  } else if (directive == "plant-dir") {
    // create_directory returns false when the entry already exists, so a clash fails the setup.
    ASSERT_TRUE(fs::create_directory(f.destDir + "/" + arg));
    run.planted.push_back({Planted::Directory, f.destDir + "/" + arg, ""});
  } else if (directive == "outside") {
    // The file goes in the temporary directory beside the destination, where OutsideDestination
    // will see it.
    WriteWholeFile(f.temp.file(name), rest);
  } else {
    // FAIL is fatal, so RunCase stops setting the case up.
    FAIL() << "unknown directive " << directive;
  }
}

void WriteExpectations(const fs::path& dir, const Lines& status,
                       const std::map<std::string, std::string>& files) {
  std::string all;
  for (const std::string& line : status) all += line + "\n";
  std::ofstream(dir / "status.txt", std::ios::binary) << all;
  // The old expected/ is removed first so that files the run no longer writes do not linger.
  fs::remove_all(dir / "expected");
  for (const auto& [name, content] : files) {
    fs::create_directories((dir / "expected" / name).parent_path());
    WriteWholeFile(dir / "expected" / name, content);
  }
}

}  // namespace

std::vector<CaseFolder> CaseFoldersIn(const fs::path& root) {
  std::vector<CaseFolder> cases;
  if (!fs::exists(root)) return cases;
  for (const auto& entry : fs::directory_iterator(root)) {
    // Non-directories are skipped; a folder without case.txt still becomes a case, with no
    // directives.
    if (!entry.is_directory()) continue;
    CaseFolder c{entry.path().filename(), entry.path(), {}};
    for (const std::string& line : ReadLines(entry.path() / "case.txt")) {
      if (line.empty() || line[0] == '#') continue;
      // Each line splits at its first blank into the directive word and its argument.
      c.directives.push_back(SplitFirst(line, ' '));
    }
    cases.push_back(c);
  }
  // Sorted by name because directory_iterator gives no defined order.
  std::sort(cases.begin(), cases.end(),
            [](const CaseFolder& a, const CaseFolder& b) { return a.name < b.name; });
  return cases;
}

std::string CaseTestName(const testing::TestParamInfo<CaseFolder>& info) {
  std::string name = info.param.name;
  // Test names allow only letters, digits and "_": "link-in.2" becomes "link_in_2". The cast keeps
  // bytes above 127 valid for isalnum; they become "_" too.
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

std::map<std::string, std::string> OutsideDestination(const RunFixture& f) {
  std::map<std::string, std::string> entries;
  // Recursion into the destination is switched off and the destination itself is not recorded, so
  // only entries beside it appear.
  for (auto it = fs::recursive_directory_iterator(f.temp.path()); it != fs::end(it); ++it) {
    if (it->path() == f.destDir) {
      it.disable_recursion_pending();
      continue;
    }
    // symlink_status describes a link itself: regular files map to their bytes, links to "->
    // target", and anything else, directories and FIFOs included, to "(other)".
    const auto status = it->symlink_status();
    entries[it->path()] = fs::is_regular_file(status) ? ReadWholeFile(it->path())
                          : fs::is_symlink(status) ? "-> " + fs::read_symlink(it->path()).string()
                                                   : "(other)";
  }
  return entries;
}

void RunCase(const CaseFolder& c, CaseRun& run) {
  RunFixture& f = run.f;
  // "{DEST}" carries a trailing "/" so that "{DEST}name" forms a path.
  const std::map<std::string, std::string> paths = {{"{SRC}", f.sourceDir},
                                                    {"{DEST}", f.destDir + "/"},
                                                    {"{TMP}", f.temp.path()},
                                                    {"{CASE}", c.dir.string()},
                                                    {"{NOW}", kFixedNow}};
  for (const auto& [directive, argument] : c.directives) {
    Apply(directive, Replaced(argument, paths), run);
    // Checked here because a fatal failure in Apply only returned from Apply.
    if (testing::Test::HasFatalFailure()) return;
  }
  std::vector<fs::path> mailboxes;
  for (const auto& entry : fs::directory_iterator(c.dir / "input"))
    mailboxes.push_back(entry.path());
  // Sorted so that mailboxes are added in name order.
  std::sort(mailboxes.begin(), mailboxes.end());
  for (const fs::path& mailbox : mailboxes)
    f.addMailbox(mailbox.filename(), Replaced(ReadWholeFile(mailbox), paths));
  // Taken after setup and before the run, so the caller can compare it with the state after.
  run.outsideBefore = OutsideDestination(f);

  run.result = f.run();

  // The reverse mapping, so expectations do not hold the run's real temporary path or the case's
  // location.
  const std::map<std::string, std::string> shown = {
      {f.temp.path(), "{TMP}"}, {c.dir.string(), "{CASE}"}, {kFixedNow, "{NOW}"}};
  Lines status;
  for (const std::string& line : f.observer.status) status.push_back(Replaced(line, shown));
  std::map<std::string, std::string> files = FilesUnder(f.destDir);
  for (auto& [name, content] : files) content = Replaced(content, shown);
  const char* write = std::getenv("PARLUNE_CASE_WRITE");
  // Only the exact value "1" turns writing on.
  if (write != nullptr && std::string(write) == "1") {
    WriteExpectations(c.dir, status, files);
    // Compared with what it just wrote, the run would pass whatever it did.
    ADD_FAILURE() << "expectations written to " << c.dir.string()
                  << ": review and commit them, then run again without PARLUNE_CASE_WRITE";
    return;
  }

  // status.txt was written with a "\n" after each line, which ReadLines reads back as the same
  // lines.
  EXPECT_EQ(status, ReadLines(c.dir / "status.txt"));
  const std::map<std::string, std::string> expected = FilesUnder(c.dir / "expected");
  std::vector<std::string> names, expectedNames;
  for (const auto& [name, content] : files) names.push_back(name);
  for (const auto& [name, content] : expected) expectedNames.push_back(name);
  // File names are compared as a whole list first, so a missing or extra file shows in one
  // failure.
  EXPECT_EQ(names, expectedNames);
  for (const auto& [name, content] : expected) {
    // Contents are compared only for names both sides hold, since at() would throw for a missing
    // one.
    if (files.contains(name)) {
      EXPECT_EQ(files.at(name), content) << name;
    }
  }
}

}  // namespace parlune::test
