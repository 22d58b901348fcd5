// The self-pipe: the handler writes one byte, the event loop reads it.
#include "desktop/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>

namespace parlune {
namespace {

// The pipe's writing end, for the handler; -1 while no watcher exists.
std::atomic<int> gWriteEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// write() is async-signal-safe; errno is kept for the code the signal
// interrupted. A full pipe drops the byte: one unread byte already asks.
void OnTerminationSignal(int signal) {
  const int savedErrno = errno;
  const int fd = gWriteEnd.load(std::memory_order_relaxed);
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (pipe2(pipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_ = {-1, -1};
    return;
  }
  gWriteEnd.store(pipe_[1]);
  notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the interrupted system call goes on
  sigaction(SIGTERM, &action, &previousTerm_);
  sigaction(SIGHUP, &action, &previousHup_);
}

TerminationSignals::~TerminationSignals() {
  if (!watching()) return;
  sigaction(SIGTERM, &previousTerm_, nullptr);
  sigaction(SIGHUP, &previousHup_, nullptr);
  gWriteEnd.store(-1);
  close(pipe_[0]);
  close(pipe_[1]);
}

void TerminationSignals::readPipe() {
  unsigned char bytes[16];
  for (ssize_t n; (n = read(pipe_[0], bytes, sizeof bytes)) > 0;)
    for (ssize_t i = 0; i < n; ++i) emit received(bytes[i]);
}

}  // namespace parlune
