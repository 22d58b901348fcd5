// Finishing message files on a second thread: the content written whole,
// the file dated and made read-only, then closed, while the run goes on
// scanning the next message on its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include "core/engine/file_bytes.h"
#include "core/platform/platform.h"

namespace parlune {

// What finishing one message file takes. The file and the content must stay
// alive until wait() has returned.
struct FinishJob {
  OutputFile* file = nullptr;
  const FileBytes* content = nullptr;
  std::optional<FileTime> time;  // both times of the file; none: the times stay
  bool readOnly = false;
};

// How it went: a failed write leaves the file open and undated (closeError
// is then meaningless); otherwise the file is closed, with closeError 0 or
// the close's errno.
struct FinishResult {
  int writeError = 0;
  int closeError = 0;
};

// Runs one task at a time on the second thread, in the order given: naming
// and finishing a message file. The thread starts with the first task and
// ends with the object.
class FileFinisher {
 public:
  FileFinisher() = default;
  FileFinisher(const FileFinisher&) = delete;
  FileFinisher& operator=(const FileFinisher&) = delete;
  ~FileFinisher();

  // Hands `task` to the thread; the one before must have been waited for.
  // The task must not throw.
  void start(std::function<void()> task);
  // Waits until the task handed last is done.
  void wait();

 private:
  enum State : int { kIdle, kJob, kDone, kStop };
  void work();
  // Waits until `stillWaiting(state)` is false; returns that state.
  template <typename Predicate>
  int waitWhile(Predicate stillWaiting);
  void wake();

  std::atomic<int> state_{kIdle};
  // Each side spins a little before it sleeps: a message takes either thread
  // some tens of microseconds, and waking a sleeper costs as much.
  std::atomic<int> sleepers_{0};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;
  std::thread thread_;
};

// Runs `here` on the calling thread and, given a finisher (which must be
// idle), `there` on its thread at the same time; without one, `there`
// follows `here`. Returns when both are done; what either threw is thrown
// then (the calling thread's first).
void RunSideBySide(FileFinisher* finisher, const std::function<void()>& here,
                   const std::function<void()>& there);

// Sets the times and the read-only attribute of the job's open file as it
// asks. Failures here leave the file as it was written.
void DateAndProtect(const FinishJob& job);

// Writes the content whole to the file; once that succeeded, dates and protects
// it and closes it. The same on either thread.
FinishResult FinishFile(const FinishJob& job);

}  // namespace parlune
