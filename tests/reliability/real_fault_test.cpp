// Faults of the real system rather than injected ones: a destination disk
// that fills up (a small tmpfs), a mailbox that cannot be read by the user
// running the program (privileges dropped, since tests run as root), and a
// process allowed only a few open files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "core/engine/run.h"
#include "support/run_fixture.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const std::string kNow = kFixedNow;

std::string Message(const std::string& subject, const std::string& body) {
  return CrLf(
      {"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: " + subject, "Status: RO", "", body});
}

std::map<std::string, std::string> FilesIn(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files[entry.path().filename()] = ReadWholeFile(entry.path());
  return files;
}

// A small tmpfs mounted over a directory for the life of the object.
class Tmpfs {
 public:
  Tmpfs(const std::string& dir, const char* size) : dir_(dir) {
    const std::string options = std::string("size=") + size + ",nr_inodes=64";
    mounted_ = mount("parlune-test", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~Tmpfs() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// An observer that, at the first write failure, frees the space a filler
// file takes and answers OK: the user corrected the problem.
class FreeingObserver : public RecordingObserver {
 public:
  explicit FreeingObserver(std::string filler) : filler_(std::move(filler)) {}
  bool askRetryOrQuit(const std::string& text) override {
    RecordingObserver::askRetryOrQuit(text);
    fs::remove(filler_);
    return true;
  }

 private:
  std::string filler_;
};

// Five messages of 6 KB: they fit on a 64 KB tmpfs, but not beside a 40 KB filler.
std::string FiveMessages() {
  std::string mailbox;
  for (int i = 0; i < 5; ++i) mailbox += Message("M" + std::to_string(i), std::string(6000, 'x'));
  return mailbox;
}

TEST(RealFullDisk, OkAfterSpaceWasFreedEndsWithTheSameTree) {
  RunFixture reference;
  reference.addMailbox("a.mbx", FiveMessages());
  ASSERT_EQ(reference.run(), RunResult::Completed);

  RunFixture f;
  Tmpfs tmpfs(f.destDir, "64k");
  if (!tmpfs.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << strerror(errno);
  const std::string filler = f.destDir + "/filler";
  WriteWholeFile(filler, std::string(40000, 'f'));
  FreeingObserver observer(filler);
  f.addMailbox("a.mbx", FiveMessages());
  ASSERT_EQ(RunExtraction(f.inputs, f.options, observer, f.platform), RunResult::Completed);
  ASSERT_EQ(observer.boxes.size(), 1u);
  EXPECT_TRUE(
      observer.boxes[0].starts_with("retry:  61: Error writing file(s) to their destination."))
      << observer.boxes[0];
  EXPECT_EQ(FilesIn(f.destDir), FilesIn(reference.destDir));
}

// An attachment that does not fit: the copy breaks off in the middle, and
// Cancel must not leave the broken copy looking like the attachment.
TEST(RealFullDisk, CancelLeavesNoPartialAttachment) {
  RunFixture f;
  Tmpfs tmpfs(f.destDir, "64k");
  if (!tmpfs.mounted())
    GTEST_SKIP() << "cannot mount a tmpfs here (needs root): " << strerror(errno);
  const std::string big = f.temp.write("big.doc", std::string(200000, 'a'));
  f.inputs.copyAttachments = true;
  f.options.setOn(Option::copyTransmittedAttachments, true);
  f.addMailbox("a.mbx", CrLf({"From a@b.c Tue Mar  5 10:20:30 1996", "Subject: Big",
                              "X-Attachments: " + big + ";", "", "body"}));
  f.observer.answers = {false};
  ASSERT_EQ(f.run(), RunResult::EndedEarly);
  ASSERT_EQ(f.observer.boxes.size(), 1u);
  EXPECT_TRUE(f.observer.boxes[0].starts_with("retry:  61: ")) << f.observer.boxes[0];
  EXPECT_FALSE(fs::exists(f.destDir + "/big.doc"));
  // The message file itself was written whole before the copy began.
  EXPECT_TRUE(fs::exists(f.destDir + "/Big(Unidentified Sender).txt"));
}

// Runs `body` in a child process and returns what it printed to the pipe,
// with the child's exit status.
std::pair<int, std::string> InChild(const std::function<std::string()>& body) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1, ""};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const std::string out = body();
    const bool written =
        write(pipeEnds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    _exit(written ? 0 : 97);
  }
  close(pipeEnds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string Joined(const RecordingObserver& observer) {
  std::string out;
  for (const std::string& box : observer.boxes) out += "box " + box + "\n";
  for (const std::string& line : observer.status) out += line + "\n";
  return out;
}

// The mailbox's permissions forbid reading it. Tests run as root, who may
// read anything, so the real program runs as nobody (65534), dropped to by
// setpriv; a user other than root runs it as themselves. It runs from a copy
// beside the mailboxes, so that nobody can run it wherever the build lies.
// The batch front end finds it before anything is read or written: a usage
// error that names the mailbox and the system's reason.
TEST(RealUnreadableMailbox, IsAUsageErrorBeforeTheRun) {
  RunFixture f;
  const fs::path extract = f.temp.file("parlune-extract");
  ASSERT_TRUE(fs::copy_file(PARLUNE_EXTRACT_BINARY, extract)) << PARLUNE_EXTRACT_BINARY;
  fs::permissions(extract, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  const std::string locked = f.addMailbox("locked.mbx", Message("Secret", "body"));
  const std::string later = f.addMailbox("later.mbx", Message("Later", "body"));
  chmod(f.temp.path().c_str(), 0755);
  chmod(f.sourceDir.c_str(), 0755);
  chmod(f.destDir.c_str(), 0777);
  chmod(locked.c_str(), 0);
  const std::string dropPrivileges =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string out = f.temp.file("stdout");
  const std::string err = f.temp.file("stderr");
  const std::string command = dropPrivileges + "'" + extract.string() + "' -y --no-progress -d '" +
                              f.destDir + "' '" + locked + "' '" + later + "' >'" + out + "' 2>'" +
                              err + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2) << ReadWholeFile(err);
  EXPECT_EQ(ReadWholeFile(err), "parlune-extract: mailbox '" + locked +
                                    "' cannot be read: Permission denied\n"
                                    "Try 'parlune-extract --help' for more information.\n");
  EXPECT_EQ(ReadWholeFile(out), "");
  EXPECT_TRUE(fs::is_empty(f.destDir));
}

// A whole run with attachments and reply threading needs only a few files
// open at once, and gives every one of them back.
TEST(RealFileLimit, RunsUnderALimitOf32OpenFiles) {
  RunFixture f;
  f.options.setOn(Option::htmlOutput, true);
  f.options.setOn(Option::threadReplies, true);
  f.options.setOn(Option::copyTransmittedAttachments, true);
  f.inputs.copyAttachments = true;
  std::string mailbox;
  for (int i = 0; i < 40; ++i) {
    const std::string attachment = f.temp.write("att" + std::to_string(i) + ".doc", "a");
    mailbox += CrLf({"From a@b.c Tue Mar  5 10:20:30 1996",
                     "Subject: " + std::string(i % 2 ? "Re: " : "") + "T" + std::to_string(i / 2),
                     "X-Attachments: " + attachment + ";", "", "body"});
  }
  f.addMailbox("a.mbx", mailbox);
  f.addMailbox("b.mbx", mailbox);
  auto [status, out] = InChild([&] {
    const rlimit limit{32, 32};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(95);
    const RunResult result = f.run();
    return std::string(result == RunResult::Completed ? "completed\n" : "ended early\n") +
           Joined(f.observer);
  });
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(out.starts_with("completed\n")) << out;
  EXPECT_EQ(out.find("box "), std::string::npos) << out;
  // 40 message files per mailbox (the second mailbox's renumbered) and 40
  // attachments (the second mailbox finds them there already).
  EXPECT_EQ(FilesIn(f.destDir).size(), 120u);
}

std::size_t OpenDescriptors() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(RealFileLimit, ARunLeavesNoFileOpen) {
  RunFixture f;
  f.options.setOn(Option::htmlOutput, true);
  f.options.setOn(Option::threadReplies, true);
  f.addMailbox("a.mbx", Message("T", "x") + Message("Re: T", "y") + Message("Re: T", "z"));
  const std::size_t before = OpenDescriptors();
  ASSERT_EQ(f.run(), RunResult::Completed);
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
}  // namespace parlune::test
