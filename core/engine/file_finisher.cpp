// The second thread of a run. It runs one task at a time, handed over and
// waited for by the run's thread: claiming a message file's name in the
// destination (with the run's table of names found taken) and writing,
// dating, protecting and closing that file. While it works, the run's thread
// scans the next message; status lines and boxes stay with the run's
// thread, which shows the name's lines once the task is waited for.
#include "core/engine/file_finisher.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <new>
#include <utility>

namespace parlune {

void DateAndProtect(const FinishJob& job) {
  if (job.time) job.file->setTimes(job.time, job.time);
  if (job.readOnly) job.file->setReadOnly(true);
}

FinishResult FinishFile(const FinishJob& job) {
  FinishResult result;
  try {
    result.writeError = WriteFileBytes(*job.file, *job.content);
  } catch (const std::bad_alloc&) {
    result.writeError = ENOMEM;
  }
  if (result.writeError != 0) return result;
  DateAndProtect(job);
  result.closeError = job.file->close();
  return result;
}

namespace {

// Fifty microseconds of spinning, then the waiting side sleeps. Sleeping
// at once made a run half as fast again: waking a sleeper costs more than
// the work of a message. Spinning longer costs processor time whenever the
// other thread has no core (a busy machine) for no gain. The time is
// measured, not counted in spins, whose length depends on the processor.
constexpr std::chrono::microseconds kSpinTime{50};

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

template <typename Predicate>
int FileFinisher::waitWhile(Predicate stillWaiting) {
  int state = state_.load();
  if (!stillWaiting(state)) return state;
  const auto deadline = std::chrono::steady_clock::now() + kSpinTime;
  do {
    CpuRelax();
    state = state_.load();
    if (!stillWaiting(state)) return state;
  } while (std::chrono::steady_clock::now() < deadline);
  std::unique_lock lock(mutex_);
  sleepers_.fetch_add(1);
  changed_.wait(lock, [&] { return !stillWaiting(state = state_.load()); });
  sleepers_.fetch_sub(1);
  return state;
}

// A change of state_ wakes the other side only when it sleeps: the sleeper
// counts itself before it looks at the state for the last time, and the
// lock keeps it from missing the notification.
void FileFinisher::wake() {
  if (sleepers_.load() == 0) return;
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

FileFinisher::~FileFinisher() {
  if (!thread_.joinable()) return;
  if (state_.load() == kJob) wait();
  state_.store(kStop);
  wake();
  thread_.join();
}

void FileFinisher::start(std::function<void()> task) {
  task_ = std::move(task);
  state_.store(kJob);
  if (!thread_.joinable()) {
    thread_ = std::thread([this] { work(); });
    return;
  }
  wake();
}

void FileFinisher::wait() {
  waitWhile([](int state) { return state == kJob; });
  state_.store(kIdle);
}

void RunSideBySide(FileFinisher* finisher, const std::function<void()>& here,
                   const std::function<void()>& there) {
  if (finisher == nullptr) {
    here();
    there();
    return;
  }
  std::exception_ptr thrownThere;
  finisher->start([&] {
    try {
      there();
    } catch (...) {
      thrownThere = std::current_exception();
    }
  });
  try {
    here();
  } catch (...) {
    finisher->wait();
    throw;
  }
  finisher->wait();
  if (thrownThere) std::rethrow_exception(thrownThere);
}

void FileFinisher::work() {
  for (;;) {
    const int state = waitWhile([](int s) { return s != kJob && s != kStop; });
    if (state == kStop) return;
    task_();
    state_.store(kDone);
    wake();
  }
}

}  // namespace parlune
