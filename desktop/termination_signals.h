// SIGTERM and SIGHUP (a request to end, the end of the session) delivered
// as a Qt signal on the main thread. The handler does only what is safe in a
// signal handler: it writes the signal's number into a pipe, which a socket
// notifier reads in the event loop.
#pragma once

#include <QObject>
#include <array>
#include <csignal>

class QSocketNotifier;

namespace parlune {

// One at a time: while it exists, the two signals no longer end the program
// at once; its end gives them their earlier handling back.
class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // False when the pipe could not be made: the signals keep their handling.
  bool watching() const { return notifier_ != nullptr; }

 signals:
  void received(int signal);

 private:
  void readPipe();

  std::array<int, 2> pipe_{-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previousTerm_ {};
  struct sigaction previousHup_ {};
};

}  // namespace parlune
