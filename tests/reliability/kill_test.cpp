// The real batch program ended by a signal at many points of a run over a
// mailbox of large messages, with and without MIME decoding: every file
// that stands under a final name afterwards is complete, with the bytes,
// the mode and the time of the same file from a run that was not ended,
// and nothing else is left in the destination. A request to terminate
// (SIGTERM) also ends the run with its closing line.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace parlune::test {
namespace {

namespace fs = std::filesystem;

struct Written {
  std::string bytes;
  mode_t mode = 0;
  std::int64_t modified = 0;
};

// Every entry under `root` by its relative path; folders with empty bytes.
std::map<std::string, Written> Tree(const std::string& root) {
  std::map<std::string, Written> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st {};
    EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
    Written written;
    if (S_ISREG(st.st_mode)) written.bytes = ReadWholeFile(entry.path());
    written.mode = st.st_mode;
    written.modified = st.st_mtim.tv_sec;
    tree[fs::relative(entry.path(), root)] = std::move(written);
  }
  return tree;
}

// Messages of some megabytes each; with `parts`, each carries a base64
// attachment of about a megabyte too.
std::string LargeMailbox(int messages, bool parts) {
  const std::string line(74, 'w');
  std::string box;
  for (int m = 0; m < messages; ++m) {
    box += "From a@b.c Tue Mar  5 10:20:" + std::to_string(10 + m) + " 1996\r\n";
    box += "From: Ann <a@b.c>\r\nSubject: Large " + std::to_string(m) + "\r\n";
    box += "Date: Tue, 5 Mar 1996 10:20:" + std::to_string(10 + m) + " +0000\r\n";
    if (parts)
      box += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
             "Content-Type: text/plain\r\n";
    box += "\r\n";
    for (int i = 0; i < 30000; ++i) box += line + std::to_string(i % 10) + "\r\n";
    if (!parts) continue;
    box += "--b\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n";
    for (int i = 0; i < 18000; ++i) box += std::string(76, 'A' + static_cast<char>(i % 26)) + "\r\n";
    box += "--b--\r\n";
  }
  return box;
}

struct Ended {
  bool signalled = false;  // ended by the signal, not at its own end
  int status = -1;         // exit status when it ended by itself
  std::string out;         // standard output
};

// Runs the program and sends it `signal` after `delay` unless it ended.
Ended RunAndSignal(const std::vector<std::string>& args, std::chrono::microseconds delay,
                   int signal, const std::string& outFile) {
  pid_t child = fork();
  if (child == 0) {
    if (freopen(outFile.c_str(), "w", stdout) == nullptr) _exit(99);
    if (freopen("/dev/null", "w", stderr) == nullptr) _exit(99);
    std::vector<char*> argv{const_cast<char*>(PARLUNE_EXTRACT_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(PARLUNE_EXTRACT_BINARY, argv.data());
    _exit(98);
  }
  Ended ended;
  std::this_thread::sleep_for(delay);
  kill(child, signal);
  int status = 0;
  waitpid(child, &status, 0);
  ended.signalled = WIFSIGNALED(status);
  if (WIFEXITED(status)) ended.status = WEXITSTATUS(status);
  ended.out = ReadWholeFile(outFile);
  return ended;
}

class KillTest : public testing::TestWithParam<bool> {};

TEST_P(KillTest, EveryFileUnderAFinalNameIsComplete) {
  TempDir work;
  const bool decode = GetParam();
  const std::string box = work.write("large.mbx", LargeMailbox(12, decode));
  const std::vector<std::string> options = {"-y", "--no-progress", "-o", "chanfiledate=1",
                                            "-o", "readonly=1", "-o",
                                            std::string("decodemime=") + (decode ? "1" : "0")};
  auto argsFor = [&](const std::string& dest) {
    fs::create_directory(dest);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-d", dest, box});
    return args;
  };

  // The whole run, timed, gives the files and the points to end it at.
  const std::string whole = work.file("whole");
  const auto start = std::chrono::steady_clock::now();
  Ended reference = RunAndSignal(argsFor(whole), std::chrono::hours(0), 0, work.file("out"));
  const auto duration = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(reference.status, 0);
  const std::map<std::string, Written> expected = Tree(whole);
  ASSERT_GE(expected.size(), 12u);

  constexpr int kPoints = 10;
  int cut = 0;
  for (int point = 0; point < kPoints; ++point) {
    const int signal = point % 2 == 0 ? SIGKILL : SIGTERM;
    const auto delay = std::chrono::duration_cast<std::chrono::microseconds>(
        duration * (point + 1) / (kPoints + 1));
    const std::string dest = work.file("cut" + std::to_string(point));
    SCOPED_TRACE("signal " + std::to_string(signal) + " after " +
                 std::to_string(delay.count()) + " us");
    Ended ended = RunAndSignal(argsFor(dest), delay, signal, work.file("out"));
    const std::map<std::string, Written> found = Tree(dest);
    if (found.size() < expected.size()) ++cut;
    for (const auto& [name, written] : found) {
      // Where the file system has no unnamed files, a hidden temporary name
      // may stay behind: it is no final name.
      if (fs::path(name).filename().string().rfind(".parlune-", 0) == 0) continue;
      auto it = expected.find(name);
      ASSERT_NE(it, expected.end()) << "left behind: " << name;
      EXPECT_EQ(written.bytes.size(), it->second.bytes.size()) << name;
      EXPECT_TRUE(written.bytes == it->second.bytes) << name;
      EXPECT_EQ(written.mode, it->second.mode) << name;
      // Message files carry their message's date; saved parts the time
      // they were written.
      if (S_ISREG(written.mode) && name.find('/') == std::string::npos) {
        EXPECT_EQ(written.modified, it->second.modified) << name;
      }
    }
    // A request to terminate ends the run as Cancel does.
    if (signal == SIGTERM && !ended.signalled && ended.status != 0) {
      EXPECT_EQ(ended.status, 1);
      EXPECT_NE(ended.out.find("Quit before finishing extraction on "), std::string::npos);
    }
  }
  // Most points fall inside the run; at least some runs must have been cut.
  EXPECT_GT(cut, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, KillTest, testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Decoding" : "Plain"; });

}  // namespace
}  // namespace parlune::test
