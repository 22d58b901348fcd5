// A Platform for tests that forwards every call to another Platform and fails
// chosen calls with a chosen errno, so each failure kind is a one-row test.
//
//   FaultPlatform platform;                               // over SystemPlatform()
//   platform.failOn(FaultPlatform::Op::Write, ENOSPC, 3);  // the 3rd write fails once
//
// Calls are counted per kind, from 1. Reads, writes and closes are those of
// the files this platform hands out, which must not outlive it; so are the
// times and attribute calls on such a file (counted as GetTimes, SetTimes and
// SetReadOnly, like their calls by path); the closes and times of a file
// opened for updating count as Close and SetTimes. Create counts both ways
// of creating a file.
#pragma once

#include <array>
#include <atomic>
#include <vector>

#include "core/platform/platform.h"

namespace parlune::test {

class FaultPlatform : public Platform {
 public:
  enum class Op {
    OpenRead,
    Read,
    FileLength,
    Create,
    Write,
    Close,
    Append,
    Remove,
    Copy,
    MakeDir,
    SetReadOnly,
    GetTimes,
    SetTimes,
    CheckWrite,
    ListDir,
    Scratch,       // creating a scratch file
    ScratchWrite,  // appending to one
    ScratchRead,   // reading one back
    Update,   // opening a file for updating in place
    WriteAt,  // a write in place
    Count_
  };

  explicit FaultPlatform(Platform& inner = SystemPlatform()) : inner_(inner) {}

  // Fails the nth call of kind `op` (counting from 1) with `errnoValue`, and
  // the calls after it until `times` calls have failed; times = -1 fails every
  // call from the nth on. A failing call does nothing, except that a failing
  // close still closes the file. Rules add up.
  void failOn(Op op, int errnoValue, int nth = 1, int times = 1);

  // How many calls of kind `op` were made, failed ones included.
  int calls(Op op) const { return calls_[Index(op)].load(); }

  // Counts a call of kind `op`; the errno it must fail with, or 0.
  int fault(Op op);

  std::unique_ptr<InputFile> openForReading(const std::string& path, int& error) override;
  std::int64_t fileLength(const std::string& path, int& error) override;
  std::unique_ptr<OutputFile> createFile(const std::string& path, int& error) override;
  std::unique_ptr<OutputFile> createNewFile(const std::string& path, bool& taken,
                                            int& error) override;
  std::unique_ptr<OutputFile> openForAppending(const std::string& path, int& error) override;
  std::unique_ptr<ScratchFile> createScratchFile(const std::string& directory, int& error) override;
  std::unique_ptr<UpdatableFile> openForUpdating(const std::string& path, OpenedFileState& state,
                                                 int& error) override;
  int removeFile(const std::string& path) override;
  int copyFile(const std::string& source, const std::string& target) override;
  int makeDirectory(const std::string& path) override;
  bool entryExists(const std::string& directory, const std::string& name) override;
  bool isRegularFile(const std::string& path) override;
  bool isDirectory(const std::string& path) override;
  int listDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) override;
  int setReadOnly(const std::string& path, bool readOnly) override;
  bool isReadOnly(const std::string& path) override;
  int getFileTimes(const std::string& path, FileTimes& times) override;
  int setFileTimes(const std::string& path, std::optional<FileTime> lastAccess,
                   std::optional<FileTime> lastWritten) override;
  int checkOpenForWriting(const std::string& path) override;
  TimeZoneInfo timeZone() override;
  LocalDateTime now() override;

 private:
  struct Rule {
    Op op;
    int errnoValue;
    int first;
    int times;
  };

  static std::size_t Index(Op op) { return static_cast<std::size_t>(op); }

  Platform& inner_;
  std::vector<Rule> rules_;
  // A run's second thread calls too.
  std::array<std::atomic<int>, static_cast<std::size_t>(Op::Count_)> calls_{};
};

// The operation's name, for test case names ("Write", "OpenRead", ...).
const char* OpName(FaultPlatform::Op op);

}  // namespace parlune::test
