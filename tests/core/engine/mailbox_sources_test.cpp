// Mailboxes in every form people keep them: compressed files, Maildir
// folders, single message files and folder trees, each checked against the
// same messages in one plain mailbox; and hostile trees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "core/engine/compressed_input.h"
#include "core/engine/mailbox_kinds.h"
#include "core/engine/mailbox_tree.h"
#include "core/engine/run.h"
#include "support/run_fixture.h"
#include "support/shared_corpus.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;

// ---- compressing, as the tools that store mailboxes do --------------------

std::string Gzip(const std::string& plain) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, plain.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Xz(const std::string& plain) {
  std::string out(lzma_stream_buffer_bound(plain.size()), '\0');
  std::size_t written = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                                    reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                                    reinterpret_cast<uint8_t*>(out.data()), &written, out.size()),
            LZMA_OK);
  out.resize(written);
  return out;
}

std::string Zstd(const std::string& plain) {
  std::string out(ZSTD_compressBound(plain.size()), '\0');
  std::size_t written = ZSTD_compress(out.data(), out.size(), plain.data(), plain.size(), 3);
  EXPECT_FALSE(ZSTD_isError(written));
  out.resize(written);
  return out;
}

struct Compressor {
  const char* name;
  std::string (*compress)(const std::string&);
  Compression kind;
};

const Compressor kCompressors[] = {
    {"gzip", Gzip, Compression::Gzip},
    {"xz", Xz, Compression::Xz},
    {"zstd", Zstd, Compression::Zstd},
};

std::string CorpusText(const std::string& name) {
  return ReadWholeFile(SharedCorpusFile(name).string());
}

// Reads a whole input a few bytes at a time, as a reader with a small
// buffer would; false with `error` set when a read fails.
bool ReadAll(InputFile& file, std::string& out, int& error, std::size_t step = 7) {
  std::string block(step, '\0');
  for (;;) {
    std::ptrdiff_t n = file.read(block.data(), block.size(), error);
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(block.data(), static_cast<std::size_t>(n));
  }
}

class Compressed : public ::testing::TestWithParam<Compressor> {};

// One stream, two streams one after the other, and a mailbox of one byte:
// each reads back as the bytes that were compressed, in reads of any size.
TEST_P(Compressed, ReadsBackWhatWasCompressed) {
  const Compressor& c = GetParam();
  const auto corpus = SharedCorpusFile("notmuch-default.mbx");
  PARLUNE_SKIP_WITHOUT_CORPUS_FILE(corpus);
  const std::string plain = CorpusText("notmuch-default.mbx");
  TempDir temp;
  struct Case {
    std::string name, stored, expected;
  };
  const Case cases[] = {
      {"one", c.compress(plain), plain},
      {"two", c.compress(plain.substr(0, 1000)) + c.compress(plain.substr(1000)), plain},
      {"tiny", c.compress("F"), "F"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(CompressionOf(k.stored), c.kind) << k.name;
    const std::string path = temp.write(k.name, k.stored);
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      int error = 0;
      auto file = OpenMailboxInput(SystemPlatform(), path, error);
      ASSERT_TRUE(file) << k.name;
      std::string out;
      ASSERT_TRUE(ReadAll(*file, out, error, step)) << k.name << " step " << step;
      EXPECT_EQ(out, k.expected) << k.name << " step " << step;
    }
  }
}

// Cut off or damaged data is a read failure, never a shorter mailbox.
TEST_P(Compressed, DamagedDataFailsTheRead) {
  const Compressor& c = GetParam();
  std::string plain;
  for (int i = 0; i < 2000; ++i) plain += "line " + std::to_string(i * 7919) + "\n";
  const std::string whole = c.compress(plain);
  std::string damaged = whole;
  for (std::size_t i = 20; i < damaged.size() - 20; i += 5)
    damaged[i] = static_cast<char>(~damaged[i]);
  TempDir temp;
  for (const std::string& stored : {whole.substr(0, whole.size() / 2), damaged}) {
    const std::string path = temp.write("bad", stored);
    int error = 0;
    auto file = OpenMailboxInput(SystemPlatform(), path, error);
    ASSERT_TRUE(file);
    std::string out;
    EXPECT_FALSE(ReadAll(*file, out, error, 4096));
    EXPECT_EQ(error, EIO);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Compressed, ::testing::ValuesIn(kCompressors),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Compressed, PlainFileReadsAsItIs) {
  TempDir temp;
  for (const std::string& content :
       {std::string(), std::string("F"), std::string("From a\r\nb"), std::string("\x1f", 1)}) {
    const std::string path = temp.write("plain", content);
    int error = 0;
    auto file = OpenMailboxInput(SystemPlatform(), path, error);
    ASSERT_TRUE(file);
    std::string out;
    ASSERT_TRUE(ReadAll(*file, out, error, 3));
    EXPECT_EQ(out, content);
  }
}

// ---- first lines ------------------------------------------------------------

TEST(FirstLines, TellMailboxesFromMessages) {
  struct Case {
    const char* head;
    FirstLine kind;
  };
  const Case cases[] = {
      {"From ann@example.org Tue Nov 17 15:28:37 2009\n", FirstLine::Separator},
      {"From - Sat Jan 03 01:05:34 1996\r\n", FirstLine::Separator},
      {"Return-Path: <ann@example.org>\n", FirstLine::HeaderField},
      {"X-Mozilla-Status: 0001\r", FirstLine::HeaderField},
      {"From: Ann <ann@example.org>\n", FirstLine::HeaderField},
      {"Hello there: world\n", FirstLine::Other},  // a blank in the name
      {": no name\n", FirstLine::Other},
      {"just text\n", FirstLine::Other},
      {"Subject: no line end", FirstLine::Other},  // longer than what was read
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfHead(c.head), c.kind) << c.head;
}

// ---- whole runs ---------------------------------------------------------------

// The messages of an mbox, each without its separator line.
std::vector<std::string> SplitMbox(const std::string& mbox) {
  std::vector<std::string> messages;
  std::size_t start = 0;
  while (start < mbox.size()) {
    std::size_t next = mbox.find("\nFrom ", start);
    std::size_t end = next == std::string::npos ? mbox.size() : next + 1;
    std::string message = mbox.substr(start, end - start);
    messages.push_back(message.substr(message.find('\n') + 1));
    start = end;
  }
  return messages;
}

// Every file under `dir`, by its path relative to `dir`.
std::map<std::string, std::string> FilesUnder(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = ReadWholeFile(entry.path().string());
  return files;
}

// The files an mbox gives, its first message's separator line taken out:
// the mailbox's first separator is its message's own first line, which
// messages kept one to a file do not have.
std::map<std::string, std::string> WithoutFirstSeparator(std::map<std::string, std::string> files,
                                                         const std::string& separator) {
  for (auto& [name, content] : files)
    if (content.starts_with(separator + "\r\n")) content.erase(0, separator.size() + 2);
  return files;
}

void MakeDirs(const std::string& path) { fs::create_directories(path); }

struct MailRun {
  RunFixture fixture;
  MailRun() { fixture.options.set(Option::allDates, "1"); }
  RunResult run(const std::vector<std::string>& paths, bool recursive) {
    fixture.inputs.selectedMailboxes.clear();
    fixture.inputs.mailboxDirectories.clear();
    for (const std::string& path : paths) {
      fs::path p(path);
      fixture.inputs.selectedMailboxes.push_back(p.filename().string());
      fixture.inputs.mailboxDirectories.push_back(p.parent_path().string());
    }
    fixture.inputs.includeSubfolders = recursive;
    return fixture.run();
  }
  ~MailRun() {
    if (::testing::Test::HasFailure())
      for (const std::string& line : fixture.observer.status)
        std::printf("status: %s\n", line.c_str());
  }
  bool saidLine(const std::string& piece) const {
    const auto& s = fixture.observer.status;
    return std::any_of(s.begin(), s.end(),
                       [&](const std::string& l) { return l.find(piece) != std::string::npos; });
  }
};

class SameMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto corpus = SharedCorpusFile("notmuch-default.mbx");
    PARLUNE_SKIP_WITHOUT_CORPUS_FILE(corpus);
    mbox = CorpusText("notmuch-default.mbx");
    messages = SplitMbox(mbox);
    ASSERT_GT(messages.size(), 40u);
    MailRun plain;
    const std::string path = plain.fixture.temp.write("all.mbx", mbox);
    ASSERT_EQ(plain.run({path}, false), RunResult::Completed);
    separator = mbox.substr(0, mbox.find_first_of("\r\n"));
    expected = WithoutFirstSeparator(FilesUnder(plain.fixture.destDir), separator);
    ASSERT_EQ(expected.size(), messages.size());
  }

  // Writes the messages as Maildir files, half in new/ and half in cur/
  // with flags, named by delivery time.
  void WriteMaildir(const std::string& dir) const {
    MakeDirs(dir + "/cur");
    MakeDirs(dir + "/new");
    MakeDirs(dir + "/tmp");
    for (std::size_t i = 0; i < messages.size(); ++i) {
      std::string name = std::to_string(1600000000 + i) + ".M" + std::to_string(i) + ".host";
      WriteWholeFile(dir + (i % 2 ? "/cur/" + name + ":2,RS" : "/new/" + name), messages[i]);
    }
  }

  void WriteMessageFiles(const std::string& dir) const {
    MakeDirs(dir);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%03zu.eml", i);
      WriteWholeFile(dir + "/" + name, messages[i]);
    }
  }

  // The files written under `folder` of the destination.
  static std::map<std::string, std::string> Written(const MailRun& run, const std::string& folder) {
    return FilesUnder(run.fixture.destDir + (folder.empty() ? "" : "/" + folder));
  }

  std::string mbox, separator;
  std::vector<std::string> messages;
  std::map<std::string, std::string> expected;
};

TEST_F(SameMessages, MaildirFolderGivenAsMailbox) {
  MailRun run;
  const std::string dir = run.fixture.temp.file("Maildir");
  WriteMaildir(dir);
  ASSERT_EQ(run.run({dir}, false), RunResult::Completed);
  EXPECT_EQ(Written(run, ""), expected);
}

TEST_F(SameMessages, SingleMessageFileGivenAsMailbox) {
  MailRun run;
  const std::string path = run.fixture.temp.write("one.eml", messages[3]);
  ASSERT_EQ(run.run({path}, false), RunResult::Completed);
  auto files = Written(run, "");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(expected.count(files.begin()->first), 1u);
  EXPECT_EQ(files.begin()->second, expected[files.begin()->first]);
}

// A mail client's profile: mailbox files without extension beside their
// index files, subfolders in NAME.sbd; a Maildir and a folder of .eml files
// beside them; every one mirrored under the destination.
TEST_F(SameMessages, FolderTreesGiveTheSameFiles) {
  MailRun run;
  const std::string root = run.fixture.temp.file("profile");
  MakeDirs(root + "/Work.sbd/Projects.sbd");
  WriteWholeFile(root + "/Inbox", mbox);
  WriteWholeFile(root + "/Inbox.msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n");
  WriteWholeFile(root + "/Work", "");
  WriteWholeFile(root + "/Work.msf", "");
  WriteWholeFile(root + "/Work.sbd/Projects", mbox);
  WriteWholeFile(root + "/Work.sbd/Projects.sbd/Old", mbox);
  WriteWholeFile(root + "/.parentlock", "");
  WriteWholeFile(root + "/notes.txt", "shopping list\n");
  WriteMaildir(root + "/Maildir");
  WriteMessageFiles(root + "/Exports");
  ASSERT_EQ(run.run({root}, true), RunResult::Completed);
  for (const char* folder : {"Inbox", "Work/Projects", "Work/Projects/Old", "Maildir", "Exports"})
    EXPECT_EQ(Written(run, folder).size() >= expected.size(), true) << folder;
  for (const char* folder : {"Inbox", "Work/Projects/Old", "Maildir", "Exports"})
    EXPECT_EQ(WithoutFirstSeparator(Written(run, folder), separator), expected) << folder;
  // Inbox.msf, Work.msf, .parentlock, notes.txt and Work, a mailbox with no
  // mail that only holds its subfolders' place.
  EXPECT_TRUE(run.saidLine("5 files in '" + root + "' hold no mail"));
  EXPECT_TRUE(run.saidLine("Finished Extraction, processed 5 mailbox(es)"));
}

// With index pages, each mailbox found has its pages in its own folder and
// the destination's index.htm links them there.
TEST_F(SameMessages, TreeIndexLinksEachFoldersPages) {
  MailRun run;
  run.fixture.options.set(Option::indexPages, "1");
  const std::string root = run.fixture.temp.file("profile");
  MakeDirs(root + "/Work.sbd");
  WriteWholeFile(root + "/Inbox", mbox);
  WriteWholeFile(root + "/Work.sbd/Projects", mbox);
  ASSERT_EQ(run.run({root}, true), RunResult::Completed);
  const auto files = Written(run, "");
  for (const char* page : {"Inbox/Inbox.index.htm", "Work/Projects/Projects.index.htm"})
    ASSERT_EQ(files.count(page), 1u) << page << ::testing::PrintToString(files);
  ASSERT_EQ(files.count("index.htm"), 1u);
  const std::string& index = files.at("index.htm");
  EXPECT_NE(index.find("href=\"Inbox/Inbox.index.htm\""), std::string::npos) << index;
  EXPECT_NE(index.find("href=\"Work/Projects/Projects.index.htm\""), std::string::npos) << index;
}

TEST_F(SameMessages, CompressedMailboxesGiveWhatThePlainOneGives) {
  for (const Compressor& c : kCompressors) {
    MailRun run;
    const std::string path = run.fixture.temp.write("all.mbx.z", c.compress(mbox));
    ASSERT_EQ(run.run({path}, false), RunResult::Completed) << c.name;
    EXPECT_EQ(WithoutFirstSeparator(Written(run, ""), separator), expected) << c.name;
  }
}

// A message without a Date: field is dated by its file's time.
TEST(MessageFiles, DateComesFromTheFileWithoutADateField) {
  MailRun run;
  run.fixture.options.set(Option::includeDate, "1");  // the date in the file name
  const std::string path =
      run.fixture.temp.write("undated.eml", "From: Ann <ann@example.org>\nSubject: Hi\n\nHello\n");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};  // 2001-09-09 01:46:40 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_EQ(run.run({path}, false), RunResult::Completed);
  auto files = FilesUnder(run.fixture.destDir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->first, "Hi[01- 9- 9](Ann).txt");
}

// A file opening with a header field is one message when it is an .eml file
// or holds no separator line, dated by its file's time when it has no Date:
// field. One that holds separator lines is read as the mailbox it is, as it
// always was: here its first message takes the separator's date.
TEST(MessageFiles, HeaderFirstFilesWithSeparatorsStayMailboxes) {
  const std::string separator = "From jo@x.org Tue Mar  5 10:20:30 1996\r\n";
  const std::string header = "From: Ann <ann@example.org>\r\nSubject: one\r\n\r\n";
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"junk-then-mail",
       header + "body\r\n" + separator + "Subject: two\r\n\r\nx\r\n",
       {"one[96- 3- 5](Ann).txt"}},
      {"quoted.EML",
       header + separator + "a body line, never quoted\r\n",
       {"one[01- 9- 9](Ann).txt"}},
      {"plain-message", header + "From here on, prose\r\n", {"one[01- 9- 9](Ann).txt"}},
  };
  for (const Case& c : cases) {
    MailRun run;
    run.fixture.options.set(Option::includeDate, "1");
    const std::string path = run.fixture.temp.write(c.name, c.content);
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};  // 2001-09-09
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    ASSERT_EQ(run.run({path}, false), RunResult::Completed) << c.name;
    std::vector<std::string> names;
    for (const auto& [name, content] : FilesUnder(run.fixture.destDir)) names.push_back(name);
    EXPECT_EQ(names, c.files) << c.name;
  }
}

// A message kept in a file of its own has no separator and was never quoted:
// its .eml file is its bytes as they are, to the last blank line and line end.
TEST(MessageFiles, EmlFileIsTheMessageFileAsItIs) {
  MailRun run;
  run.fixture.options.set(Option::writeEml, "1");
  const std::string dir = run.fixture.temp.file("Maildir");
  MakeDirs(dir + "/cur");
  MakeDirs(dir + "/new");
  const std::string messages[] = {
      "From: Ann <ann@example.org>\r\nSubject: first\r\n\r\nQuoted:\r\n>From here on\r\n\r\n",
      "From: Bob <bob@example.org>\nSubject: second\n\n>>From there\nno line end",
  };
  WriteWholeFile(dir + "/cur/1600000001.M1.host:2,S", messages[0]);
  WriteWholeFile(dir + "/new/1600000002.M2.host", messages[1]);
  ASSERT_EQ(run.run({dir}, false), RunResult::Completed);
  auto files = FilesUnder(run.fixture.destDir);
  ASSERT_EQ(files.count("first(Ann).eml"), 1u) << ::testing::PrintToString(files);
  ASSERT_EQ(files.count("second(Bob).eml"), 1u) << ::testing::PrintToString(files);
  EXPECT_EQ(files["first(Ann).eml"], messages[0]);
  EXPECT_EQ(files["second(Bob).eml"], messages[1]);
}

TEST(Folders, AFolderThatIsNoMailboxIsSkippedAndTheRunGoesOn) {
  MailRun run;
  const std::string folder = run.fixture.temp.file("plain");
  MakeDirs(folder);
  const std::string mailbox = run.fixture.temp.write(
      "box.mbx", "From ann@example.org Tue Nov 17 15:28:37 2009\nSubject: a\n\nbody\n");
  EXPECT_EQ(run.run({folder, mailbox}, false), RunResult::Completed);
  EXPECT_TRUE(run.saidLine("'" + folder + "' is not a mailbox: skipped"));
  EXPECT_EQ(FilesUnder(run.fixture.destDir).size(), 1u);
}

// ---- hostile trees -------------------------------------------------------------

// A chain of `depth` folders, made and removed a level at a time, since its
// paths are longer than the system takes whole.
class DeepChain {
 public:
  DeepChain(const std::string& top, int depth) : top_(top), depth_(depth) {
    int fd = ::open(top.c_str(), O_DIRECTORY | O_RDONLY);
    for (int i = 0; i < depth && fd >= 0; ++i) {
      ::mkdirat(fd, "d", 0755);
      int next = ::openat(fd, "d", O_DIRECTORY | O_RDONLY);
      ::close(fd);
      fd = next;
    }
    if (fd >= 0) ::close(fd);
  }
  ~DeepChain() {
    // Walks down, then removes the deepest level first.
    std::vector<int> fds{::open(top_.c_str(), O_DIRECTORY | O_RDONLY)};
    while (fds.back() >= 0 && static_cast<int>(fds.size()) <= depth_)
      fds.push_back(::openat(fds.back(), "d", O_DIRECTORY | O_RDONLY));
    if (fds.back() < 0) fds.pop_back();
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (i + 1 < fds.size() || static_cast<int>(i) < depth_) ::unlinkat(fds[i], "d", AT_REMOVEDIR);
      ::close(fds[i]);
    }
  }

 private:
  std::string top_;
  int depth_;
};

// A folder in memory where the system has one: ten thousand folders are
// made and removed there in a moment, where a loaded disk takes a minute.
class FastDir {
 public:
  FastDir() {
    std::string pattern = fs::is_directory("/dev/shm")
                              ? "/dev/shm/parlune-tree-XXXXXX"
                              : (fs::temp_directory_path() / "parlune-tree-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~FastDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(HostileTrees, BoundedAndKeptInsideTheDestination) {
  MailRun run;
  const std::string mailbox =
      "From ann@example.org Tue Nov 17 15:28:37 2009\nFrom: Ann <ann@example.org>\nSubject: "
      "a\n\nbody\n";
  FastDir fast;
  ASSERT_FALSE(fast.path().empty());
  const std::string root = fast.path() + "/tree";
  const std::string outside = run.fixture.temp.file("outside");
  MakeDirs(root + "/loop");
  MakeDirs(outside);
  WriteWholeFile(outside + "/Secret", mailbox);
  fs::create_directory_symlink("..", root + "/loop/up");          // a loop
  fs::create_directory_symlink(outside, root + "/away");          // out of the tree
  fs::create_symlink(outside + "/Secret", root + "/SecretLink");  // a file out of the tree
  MakeDirs(root + "/line\nbreak");
  WriteWholeFile(root + "/line\nbreak/In\nbox", mailbox);
  WriteWholeFile(root + "/..Inbox", mailbox);              // hidden: taken for a lock or index file
  ASSERT_EQ(::mkfifo((root + "/pipe").c_str(), 0644), 0);  // reading it would wait for ever
  MakeDirs(root + "/deep");
  DeepChain chain(root + "/deep", 10000);
  // The destination holds a link where an output folder would go.
  fs::create_directory_symlink(outside, run.fixture.destDir + "/Trap");
  WriteWholeFile(root + "/Trap", mailbox);

  ASSERT_EQ(run.run({root}, true), RunResult::Completed);

  EXPECT_TRUE(run.saidLine("'" + root + "/loop/up' is a symbolic link, not followed: skipped"));
  EXPECT_TRUE(run.saidLine("'" + root + "/away' is a symbolic link, not followed: skipped"));
  EXPECT_TRUE(run.saidLine("'" + root + "/SecretLink' is a symbolic link, not followed: skipped"));
  EXPECT_TRUE(run.saidLine("is too deep, not entered: skipped"));
  EXPECT_TRUE(run.saidLine("Folder '" + run.fixture.destDir + "/Trap' could not be made"));
  EXPECT_TRUE(run.saidLine("2 files in '" + root + "' hold no mail"));  // the pipe, ..Inbox
  for (const std::string& line : run.fixture.observer.status)
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  // Nothing reached the folder outside; everything written is a plain file
  // or folder inside the destination, under safe names.
  EXPECT_EQ(FilesUnder(outside).size(), 1u);
  auto written = FilesUnder(run.fixture.destDir);
  EXPECT_EQ(written.size(), 1u) << ::testing::PrintToString(written);
  EXPECT_EQ(written.count("line_break/In_box/a(Ann).txt"), 1u) << ::testing::PrintToString(written);
}

TEST(HostileTrees, UnreadableFoldersAreReportedAndPassedOver) {
  MailRun run;
  const std::string mailbox =
      "From ann@example.org Tue Nov 17 15:28:37 2009\nFrom: Ann <ann@example.org>\nSubject: "
      "a\n\nbody\n";
  const std::string root = run.fixture.temp.file("tree");
  MakeDirs(root + "/A");
  MakeDirs(root + "/B");
  WriteWholeFile(root + "/A/Inbox", mailbox);
  WriteWholeFile(root + "/B/Inbox", mailbox);
  // The root lists first, then A and B in turn: A cannot be read.
  run.fixture.platform.failOn(FaultPlatform::Op::ListDir, EACCES, 2);
  ASSERT_EQ(run.run({root}, true), RunResult::Completed);
  EXPECT_TRUE(run.saidLine("'" + root + "/A' is unreadable (error " + std::to_string(EACCES) +
                           "): skipped"));
  auto written = FilesUnder(run.fixture.destDir);
  EXPECT_EQ(written.size(), 1u);
  EXPECT_EQ(written.count("B/Inbox/a(Ann).txt"), 1u) << ::testing::PrintToString(written);
}

TEST(HostileTrees, FolderNamesAreMadeSafe) {
  struct Case {
    std::string name, safe;
  };
  const Case cases[] = {
      {"Inbox", "Inbox"},
      {"..", "_."},
      {".hidden", "_hidden"},
      {"a\nb", "a_b"},
      {"a\\b", "a_b"},
      {"", "_"},
      {std::string(300, 'x'), std::string(200, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeFolderName(c.name), c.safe) << c.name;
}

}  // namespace
}  // namespace parlune::test
