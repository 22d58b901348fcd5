// The real platform against a temporary directory: creation never follows a
// planted symbolic link, only regular files are read or copied, attributes
// and times round-trip, and every failure comes back as the kernel's errno.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <optional>

#include "core/platform/platform.h"
#include "support/temp_dir.h"

namespace parlune::test {
namespace {

// umask can only be read by setting it, so the mask is swapped for 0 and put back at once; tests
// use it to predict the permission bits of a newly created file.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Fixture with the system platform and a fresh temporary directory per test; its helpers return
// errno values or text instead of asserting, so each test can compare a failure exactly with
// EXPECT_EQ.
class PosixPlatformTest : public testing::Test {
 protected:
  // Creates `path` through the platform and writes `content` to it; 0 or errno.
  int Create(const std::string& path, const std::string& content) {
    int error = 0;
    auto file = platform.createFile(path, error);
    // Returns the errno of the first step that fails; close's result is the answer only when the
    // create and the write both succeed.
    if (!file) return error;
    if (int failed = file->write(content)) return failed;
    return file->close();
  }

  // Reads through the platform's own file object, so a refusal at open comes back as the text
  // "error N" and compares directly with expected content.
  std::string ReadThrough(const std::string& path) {
    int error = 0;
    auto file = platform.openForReading(path, error);
    if (!file) return "error " + std::to_string(error);
    std::string content;
    char block[4096];
    std::ptrdiff_t count;
    while ((count = file->read(block, sizeof block, error)) > 0) content.append(block, count);
    return content;
  }

  // Masking with 07777 drops the file-type bits, so the result compares directly with values such
  // as 0444.
  mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }

  // Held by reference, so the fixture neither owns nor copies the platform.
  Platform& platform = SystemPlatform();
  // Each test gets its own directory, so fixed names such as "link" and "sub" never meet an entry
  // left by another test.
  TempDir dir;
};

// The first content is longer than the second, so a create that did not truncate would leave
// "seconder first content" instead of "second".
TEST_F(PosixPlatformTest, CreateMakesANewFileAndReplacesAnOldOne) {
  std::string path = dir.file("out.txt");
  ASSERT_EQ(Create(path, "a longer first content"), 0);
  EXPECT_EQ(ReadWholeFile(path), "a longer first content");
  ASSERT_EQ(Create(path, "second"), 0);
  EXPECT_EQ(ReadWholeFile(path), "second");
}

// Both a link to an existing file and a dangling link are tried: create and copy must fail with
// ELOOP rather than write through the link or bring its missing target into being.
TEST_F(PosixPlatformTest, CreateRefusesASymbolicLinkAtThePath) {
  std::string target = dir.write("target.txt", "keep me");
  for (const std::string& pointsTo : {target, dir.file("missing.txt")}) {
    SCOPED_TRACE(pointsTo);
    std::string link = dir.file("link");
    ::unlink(link.c_str());
    ASSERT_EQ(::symlink(pointsTo.c_str(), link.c_str()), 0);
    EXPECT_EQ(Create(link, "planted"), ELOOP);
    EXPECT_EQ(platform.copyFile(target, link), ELOOP);
  }
  // The linked-to file keeps its content, and the dangling link's target was never created.
  EXPECT_EQ(ReadWholeFile(target), "keep me");
  EXPECT_FALSE(platform.entryExists(dir.path() + "/", "missing.txt"));
}

TEST_F(PosixPlatformTest, AppendAddsToAnExistingFileOnly) {
  std::string path = dir.write("log.txt", "one\r\n");
  int error = 0;
  auto file = platform.openForAppending(path, error);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->write("two\r\n"), 0);
  EXPECT_EQ(file->close(), 0);
  // A second close also reports 0, so a caller may close an already closed file.
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(ReadWholeFile(path), "one\r\ntwo\r\n");

  EXPECT_FALSE(platform.openForAppending(dir.file("missing.txt"), error));
  EXPECT_EQ(error, ENOENT);
  ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
  EXPECT_FALSE(platform.openForAppending(dir.file("link"), error));
  EXPECT_EQ(error, ELOOP);
}

// Updating writes where it is told, keeps the length and the inode (so a
// read-only file's mode stays), reports the length and times as opened,
// sets times on the descriptor, and refuses what is not a regular file.
TEST_F(PosixPlatformTest, UpdateWritesInPlaceAndKeepsTheFile) {
  // The four spaces between the brackets sit at offsets 5 to 8, where "abcd" goes; the whole text
  // is 14 bytes.
  std::string path = dir.write("page.htm", "head[    ]tail");
  // Access and write times differ in both seconds and nanoseconds, so a swap of the two would be
  // caught.
  const timespec stamp[2] = {{826021230, 7}, {826021231, 9}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), stamp, 0), 0);
  // Mode 0444 is put on the file so the later check can show that writing in place kept the mode.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  OpenedFileState state;
  int error = 0;
  auto file = platform.openForUpdating(path, state, error);
  // Root here: a read-only file opens all the same.
  ASSERT_TRUE(file) << error;
  EXPECT_EQ(state.length, 14);
  EXPECT_EQ(state.times.lastAccess.seconds, 826021230);
  EXPECT_EQ(state.times.lastWritten.nanoseconds, 9);
  EXPECT_EQ(file->writeAt(5, "abcd"), 0);
  // Offset 12 is "il", so "il++" rewrites those two bytes and adds two more: 14 bytes grow to 16,
  // "head[abcd]tail++".
  EXPECT_EQ(file->writeAt(12, "il++"), 0);  // on past the end
  // Putting back the times read at open undoes the change of write time caused by the writes; the
  // exact value is checked below.
  EXPECT_EQ(file->setTimes(state.times.lastAccess, state.times.lastWritten), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(file->close(), 0);
  EXPECT_EQ(ReadWholeFile(path), "head[abcd]tail++");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The same inode and mode show that the file was written in place, not replaced by a new one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_mtim.tv_sec, 826021231);
  EXPECT_EQ(after.st_mtim.tv_nsec, 9);

  EXPECT_FALSE(platform.openForUpdating(dir.file("missing.htm"), state, error));
  EXPECT_EQ(error, ENOENT);
  ASSERT_EQ(::symlink(path.c_str(), dir.file("link").c_str()), 0);
  EXPECT_FALSE(platform.openForUpdating(dir.file("link"), state, error));
  EXPECT_EQ(error, ELOOP);
  // The directory itself is refused with EISDIR.
  EXPECT_FALSE(platform.openForUpdating(dir.path(), state, error));
  EXPECT_EQ(error, EISDIR);
}

// Creating a new file is the free-name test: whatever stands at the name
// (a file, a directory, a link dangling or not) makes it taken and is left
// as it is; nothing is followed.
TEST_F(PosixPlatformTest, CreateNewFileTakesOnlyAFreeName) {
  // A regular file, a directory, a link to the file and a dangling link: four kinds of entry, each
  // of which must count as taken.
  dir.write("file.txt", "kept");
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0777), 0);
  ASSERT_EQ(::symlink(dir.file("file.txt").c_str(), dir.file("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
  for (const char* name : {"file.txt", "sub", "link", "dangling"}) {
    bool taken = false;
    int error = 0;
    EXPECT_FALSE(platform.createNewFile(dir.file(name), taken, error)) << name;
    EXPECT_TRUE(taken) << name;
    EXPECT_EQ(error, EEXIST) << name;
  }
  // The failed attempt left the existing file's content as it was.
  EXPECT_EQ(ReadThrough(dir.file("file.txt")), "kept");
  // The dangling link's target still does not exist, so creating at the link did not follow it.
  EXPECT_FALSE(platform.isRegularFile(dir.file("nowhere")));

  bool taken = true;
  int error = 0;
  // A missing parent directory fails with taken left false, so a caller can tell a taken name from
  // a path that cannot be used at all.
  EXPECT_FALSE(platform.createNewFile(dir.file("missing/x.txt"), taken, error));
  EXPECT_FALSE(taken);
  EXPECT_EQ(error, ENOENT);
}

// Times and the read-only attribute set on the open descriptor, for the
// first and for a later file of a directory (whose mode is known without
// asking), and on a file opened for appending.
TEST_F(PosixPlatformTest, TimesAndAttributeOnTheOpenFile) {
  // A fixed time with zero nanoseconds, to be set on each file and read back.
  const FileTime time{841832430, 0};
  for (const char* name : {"a.txt", "b.txt"}) {
    bool taken = false;
    int error = 0;
    auto file = platform.createNewFile(dir.file(name), taken, error);
    ASSERT_TRUE(file) << name;
    ASSERT_EQ(file->write("hello"), 0);
    // The mode change does not affect the already open descriptor, so the next write still
    // succeeds.
    ASSERT_EQ(file->setReadOnly(true), 0);
    ASSERT_EQ(file->write(" still writable"), 0);  // the descriptor stays open for writing
    // Times are set after the last write, since any later write would move the write time again.
    ASSERT_EQ(file->setTimes(time, time), 0);
    FileTimes times;
    ASSERT_EQ(file->getTimes(times), 0);
    ASSERT_EQ(file->close(), 0);
    EXPECT_TRUE(platform.isReadOnly(dir.file(name))) << name;
    ASSERT_EQ(platform.getFileTimes(dir.file(name), times), 0);
    EXPECT_EQ(ReadThrough(dir.file(name)), "hello still writable");
  }
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("b.txt").c_str(), &st), 0);
  // b.txt was created with 0666 minus the umask, then lost its write bits: with umask 022 that is
  // 0644, then 0444.
  EXPECT_EQ(st.st_mode & 0777, (0666 & ~CurrentUmask()) & ~0222u);

  // The attribute is cleared again so that a.txt can be opened for appending.
  ASSERT_EQ(platform.setReadOnly(dir.file("a.txt"), false), 0);
  int error = 0;
  auto appended = platform.openForAppending(dir.file("a.txt"), error);
  ASSERT_TRUE(appended);
  FileTimes before;
  ASSERT_EQ(appended->getTimes(before), 0);
  // The descriptor opened for appending reports the time set earlier.
  EXPECT_EQ(before.lastWritten.seconds, time.seconds);
  ASSERT_EQ(appended->write("!"), 0);
  // Putting back the times read before the write keeps the earlier write time despite the appended
  // "!".
  ASSERT_EQ(appended->setTimes(before.lastAccess, before.lastWritten), 0);
  ASSERT_EQ(appended->setReadOnly(true), 0);
  ASSERT_EQ(appended->close(), 0);
  FileTimes after;
  ASSERT_EQ(platform.getFileTimes(dir.file("a.txt"), after), 0);
  EXPECT_EQ(after.lastWritten.seconds, time.seconds);
  EXPECT_TRUE(platform.isReadOnly(dir.file("a.txt")));
}

// A dangling link counts as an existing entry, yet is not a regular file, and a directory is a
// directory but not a regular file.
TEST_F(PosixPlatformTest, EntryExistsSeesLinksDanglingOrNot) {
  dir.write("file.txt", "");
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0777), 0);
  ASSERT_EQ(::symlink("nowhere", dir.file("dangling").c_str()), 0);
  // entryExists takes the directory with a trailing slash and the entry name separately.
  std::string directory = dir.path() + "/";
  EXPECT_TRUE(platform.entryExists(directory, "file.txt"));
  EXPECT_TRUE(platform.entryExists(directory, "sub"));
  EXPECT_TRUE(platform.entryExists(directory, "dangling"));
  EXPECT_FALSE(platform.entryExists(directory, "missing.txt"));
  EXPECT_FALSE(platform.isRegularFile(dir.file("dangling")));
  EXPECT_TRUE(platform.isDirectory(dir.file("sub")));
  EXPECT_FALSE(platform.isRegularFile(dir.file("sub")));
}

TEST_F(PosixPlatformTest, CopyReplacesTheTargetWithTheWholeSource) {
  // 3 MiB plus "end" needs more than one copy block, and the 5 MiB target must be cut down to the
  // source's length.
  std::string content(3 << 20, 'm');  // more than one copy block
  content += "end";
  std::string source = dir.write("source.bin", content);
  std::string target = dir.write("target.bin", std::string(5 << 20, 'o'));
  EXPECT_EQ(platform.copyFile(source, target), 0);
  EXPECT_EQ(ReadWholeFile(target), content);
}

// Copying onto the same path, and onto a hard link to the same inode, must keep "content";
// truncating the target before reading the source would empty it.
TEST_F(PosixPlatformTest, CopyOntoItselfKeepsTheFile) {
  std::string source = dir.write("same.txt", "content");
  ASSERT_EQ(::link(source.c_str(), dir.file("hard.txt").c_str()), 0);
  EXPECT_EQ(platform.copyFile(source, source), 0);
  EXPECT_EQ(platform.copyFile(source, dir.file("hard.txt")), 0);
  EXPECT_EQ(ReadWholeFile(source), "content");
}

// A fifo opened for reading with no writer would block, so its refusal also shows no open was left
// waiting.
TEST_F(PosixPlatformTest, OnlyARegularFileIsReadOrCopied) {
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0777), 0);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);  // opening it must not hang
  EXPECT_EQ(ReadThrough(dir.file("missing")), "error " + std::to_string(ENOENT));
  // Reading names the reason: EISDIR for a directory, ENODEV for a fifo.
  EXPECT_EQ(ReadThrough(dir.file("sub")), "error " + std::to_string(EISDIR));
  EXPECT_EQ(ReadThrough(dir.file("fifo")), "error " + std::to_string(ENODEV));
  // Copying reports ENOENT for every source that is not a regular file, whatever it is.
  EXPECT_EQ(platform.copyFile(dir.file("sub"), dir.file("copy")), ENOENT);
  EXPECT_EQ(platform.copyFile(dir.file("fifo"), dir.file("copy")), ENOENT);
  EXPECT_EQ(platform.copyFile(dir.file("missing"), dir.file("copy")), ENOENT);
  // None of the failed copies created the target.
  EXPECT_FALSE(platform.entryExists(dir.path() + "/", "copy"));
  EXPECT_EQ(ReadThrough(dir.write("mail.mbx", "From a\r\n")), "From a\r\n");
}

// A missing file yields -1 with the errno in `error`.
TEST_F(PosixPlatformTest, FileLengthIsTheSizeOrAnErrno) {
  int error = 0;
  EXPECT_EQ(platform.fileLength(dir.write("f", std::string(12345, 'x')), error), 12345);
  EXPECT_EQ(platform.fileLength(dir.file("missing"), error), -1);
  EXPECT_EQ(error, ENOENT);
}

// From 0664, read-only clears all write bits to 0444, but clearing read-only gives 0644: only the
// owner's write bit comes back, not the group's.
TEST_F(PosixPlatformTest, ReadOnlyRoundTripsEvenForRoot) {
  std::string path = dir.write("f", "");
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  EXPECT_FALSE(platform.isReadOnly(path));
  EXPECT_EQ(platform.setReadOnly(path, true), 0);
  EXPECT_EQ(Mode(path), 0444u);
  EXPECT_TRUE(platform.isReadOnly(path));  // though root could still write it
  EXPECT_EQ(platform.setReadOnly(path, false), 0);
  EXPECT_EQ(Mode(path), 0644u);
  EXPECT_FALSE(platform.isReadOnly(path));
}

TEST_F(PosixPlatformTest, FileTimesRoundTripWithNanoseconds) {
  std::string path = dir.write("f", "");
  // Distinct nanoseconds in each time show that sub-second precision is kept both ways.
  FileTimes set{{1000000000, 123456789}, {1200000000, 987654321}};
  ASSERT_EQ(platform.setFileTimes(path, set.lastAccess, set.lastWritten), 0);
  FileTimes got;
  ASSERT_EQ(platform.getFileTimes(path, got), 0);
  EXPECT_EQ(got.lastAccess.seconds, 1000000000);
  EXPECT_EQ(got.lastAccess.nanoseconds, 123456789);
  EXPECT_EQ(got.lastWritten.seconds, 1200000000);
  EXPECT_EQ(got.lastWritten.nanoseconds, 987654321);
}

// Each failing call returns the errno as its result.
TEST_F(PosixPlatformTest, FailuresReturnTheErrno) {
  std::string missing = dir.file("missing");
  FileTimes times;
  ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0777), 0);
  EXPECT_EQ(platform.makeDirectory(dir.file("sub")), EEXIST);
  EXPECT_EQ(platform.makeDirectory(dir.file("missing/sub")), ENOENT);
  EXPECT_EQ(platform.removeFile(missing), ENOENT);
  EXPECT_EQ(platform.setReadOnly(missing, true), ENOENT);
  EXPECT_EQ(platform.getFileTimes(missing, times), ENOENT);
  EXPECT_EQ(platform.setFileTimes(missing, times.lastAccess, times.lastWritten), ENOENT);
  // Creating at the path of a directory fails with EISDIR.
  EXPECT_EQ(Create(dir.file("sub"), ""), EISDIR);
}

// std::nullopt for either time leaves that time as it was.
TEST_F(PosixPlatformTest, SettingTimesLeavesAnOmittedTimeAlone) {
  std::string path = dir.write("f", "");
  const FileTime access{1000000000, 111}, written{1100000000, 222};
  const FileTime newAccess{1200000000, 333}, newWritten{1300000000, 444};
  FileTimes got;
  ASSERT_EQ(platform.setFileTimes(path, access, written), 0);

  ASSERT_EQ(platform.setFileTimes(path, std::nullopt, newWritten), 0);
  ASSERT_EQ(platform.getFileTimes(path, got), 0);
  EXPECT_EQ(got.lastAccess.seconds, access.seconds);
  EXPECT_EQ(got.lastAccess.nanoseconds, access.nanoseconds);
  EXPECT_EQ(got.lastWritten.seconds, newWritten.seconds);
  EXPECT_EQ(got.lastWritten.nanoseconds, newWritten.nanoseconds);

  ASSERT_EQ(platform.setFileTimes(path, newAccess, std::nullopt), 0);
  // With both times omitted, nothing changes.
  ASSERT_EQ(platform.setFileTimes(path, std::nullopt, std::nullopt), 0);
  ASSERT_EQ(platform.getFileTimes(path, got), 0);
  EXPECT_EQ(got.lastAccess.seconds, newAccess.seconds);
  EXPECT_EQ(got.lastAccess.nanoseconds, newAccess.nanoseconds);
  EXPECT_EQ(got.lastWritten.seconds, newWritten.seconds);
  EXPECT_EQ(got.lastWritten.nanoseconds, newWritten.nanoseconds);
}

struct WriteCheckCase {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // makes the entry, returns its path
  int expected;
};

void PrintTo(const WriteCheckCase& c, std::ostream* out) { *out << c.name; }

// Writes one byte, "x", so a size of 1 afterwards shows the check did not truncate the file.
std::string MakeFile(const TempDir& dir, const char* name, mode_t mode) {
  std::string path = dir.write(name, "x");
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

// The link is always named "link" in the given directory and points at `target`.
std::string MakeLink(const TempDir& dir, const std::string& target) {
  std::string link = dir.file("link");
  EXPECT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  return link;
}

class CheckOpenForWritingTest : public testing::TestWithParam<WriteCheckCase> {};

// The test process runs as root, which may write any file: the read-only
// rows show that the write bits are looked at all the same.
TEST_P(CheckOpenForWritingTest, ReportsWhetherTheFileCouldBeOpened) {
  const WriteCheckCase& c = GetParam();
  TempDir dir;
  std::string path = c.make(dir);
  // The result is compared against the expected errno for each kind of entry.
  EXPECT_EQ(SystemPlatform().checkOpenForWriting(path), c.expected);
  struct stat st {};
  // Only a regular file at the end of the path can be checked for truncation; a missing file, a
  // directory or a fifo is skipped.
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    EXPECT_EQ(st.st_size, 1);  // nothing truncated
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, CheckOpenForWritingTest,
    testing::Values(
        WriteCheckCase{"Regular", [](const TempDir& d) { return MakeFile(d, "f", 0644); }, 0},
        WriteCheckCase{"WriteBitOfOthersOnly",
                       [](const TempDir& d) { return MakeFile(d, "f", 0442); }, 0},
        WriteCheckCase{"ReadOnly", [](const TempDir& d) { return MakeFile(d, "f", 0444); }, EACCES},
        WriteCheckCase{"NoPermissionsAtAll", [](const TempDir& d) { return MakeFile(d, "f", 0); },
                       EACCES},
        WriteCheckCase{"Missing", [](const TempDir& d) { return d.file("missing"); }, ENOENT},
        WriteCheckCase{"UnderAFile", [](const TempDir& d) { return MakeFile(d, "f", 0644) + "/x"; },
                       ENOTDIR},
        WriteCheckCase{"Directory",
                       [](const TempDir& d) {
                         EXPECT_EQ(::mkdir(d.file("sub").c_str(), 0777), 0);
                         return d.file("sub");
                       },
                       EISDIR},
        WriteCheckCase{"Fifo",
                       [](const TempDir& d) {
                         EXPECT_EQ(::mkfifo(d.file("fifo").c_str(), 0666), 0);
                         return d.file("fifo");
                       },
                       ENODEV},
        // A link is followed, as opening the path would follow it.
        WriteCheckCase{"LinkToRegular",
                       [](const TempDir& d) { return MakeLink(d, MakeFile(d, "f", 0644)); }, 0},
        WriteCheckCase{"LinkToReadOnly",
                       [](const TempDir& d) { return MakeLink(d, MakeFile(d, "f", 0444)); },
                       EACCES},
        WriteCheckCase{"DanglingLink",
                       [](const TempDir& d) { return MakeLink(d, d.file("missing")); }, ENOENT}),
    [](const testing::TestParamInfo<WriteCheckCase>& testCase) { return testCase.param.name; });

// A user other than root needs the permission itself, not just some write bit.
TEST(CheckOpenForWriting, AnotherUserNeedsWritePermission) {
  // The test needs root to switch to another user, so it is skipped without root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempDir dir;
  // The directory is made traversable by others so the other user can reach the files.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  std::string ownersOnly = MakeFile(dir, "owner", 0644);
  std::string everyones = MakeFile(dir, "everyone", 0666);
  // A child process changes user, so the test process keeps its own identity.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is changed before the user, because after giving up root the process could no
    // longer change it. Exit codes 10 to 12 name the failing step, and _exit leaves without
    // running the parent's cleanup in the child.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    Platform& platform = SystemPlatform();
    // The owner's 0644 file must be refused for another user, while the 0666 file must be allowed.
    if (platform.checkOpenForWriting(ownersOnly) != EACCES) ::_exit(11);
    if (platform.checkOpenForWriting(everyones) != 0) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The child must have exited normally; a crash would give no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not change user, 11: owner's file, 12: open file";
}

// removeFile works on a file in a directory that makeDirectory just made, and the entry is gone
// afterwards.
TEST_F(PosixPlatformTest, MakeAndRemove) {
  EXPECT_EQ(platform.makeDirectory(dir.file("sub")), 0);
  EXPECT_TRUE(platform.isDirectory(dir.file("sub")));
  std::string file = dir.write("sub/f", "x");
  EXPECT_EQ(platform.removeFile(file), 0);
  EXPECT_FALSE(platform.entryExists(dir.file("sub/"), "f"));
}

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone {
 public:
  // Any existing TZ value is saved so the destructor can restore it.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    // When no earlier value was saved, TZ is removed instead of being set; tzset then makes the C
    // library read the restored zone again.
    if (old_.empty())
      ::unsetenv("TZ");
    else
      ::setenv("TZ", old_.c_str(), 1);
    ::tzset();
  }

 private:
  std::string old_;
};

// Bias is positive west of UTC: EST5EDT is five hours west, giving 300, and CET-1CEST is one hour
// east, giving -60.
TEST(PosixTimeZone, BiasIsMinutesWestOfUtc) {
  {
    ScopedTimeZone zone("EST5EDT");
    EXPECT_EQ(SystemPlatform().timeZone().biasMinutes, 300);
  }
  {
    ScopedTimeZone zone("CET-1CEST");
    EXPECT_EQ(SystemPlatform().timeZone().biasMinutes, -60);
  }
  {
    ScopedTimeZone zone("UTC0");
    TimeZoneInfo info = SystemPlatform().timeZone();
    EXPECT_EQ(info.biasMinutes, 0);
    EXPECT_FALSE(info.daylightInEffect);
  }
}

// With daylight time in effect all year, the bias is still the standard 300, and only the daylight
// flag changes.
TEST(PosixTimeZone, DaylightFollowsTheCurrentLocalTime) {
  // The POSIX way of writing daylight time all year: it never ends.
  ScopedTimeZone zone("EST5EDT,0/0,J365/25");
  TimeZoneInfo info = SystemPlatform().timeZone();
  EXPECT_EQ(info.biasMinutes, 300);
  EXPECT_TRUE(info.daylightInEffect);
}

// Each field is zero-padded to its width, so month 1 and second 5 print as "01" and "05".
TEST(FormatLocalDateTime, PadsEveryField) {
  EXPECT_EQ(FormatLocalDateTime({2024, 1, 2, 3, 4, 5}), "2024-01-02 03:04:05");
  EXPECT_EQ(FormatLocalDateTime({1999, 12, 31, 23, 59, 58}), "1999-12-31 23:59:58");
}

// Under UTC0, local time equals UTC, so timegm turns now() back into seconds; it must fall between
// clock readings taken just before and just after.
TEST(PosixNow, MatchesTheClockInUtc) {
  ScopedTimeZone zone("UTC0");
  std::time_t before = std::time(nullptr);
  LocalDateTime now = SystemPlatform().now();
  std::time_t after = std::time(nullptr);
  std::tm t{};
  // struct tm counts years from 1900 and months from 0, hence the offsets.
  t.tm_year = now.year - 1900;
  t.tm_mon = now.month - 1;
  t.tm_mday = now.day;
  t.tm_hour = now.hour;
  t.tm_min = now.minute;
  t.tm_sec = now.second;
  std::time_t seconds = ::timegm(&t);
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, after);
}

}  // namespace
}  // namespace parlune::test
