/*
 * Carries SIGTERM and SIGINT from the handler through a socket pair to a watching thread, which
 * queues quitRequested for the GUI thread and keeps a deadline of its own. answered() replaces
 * that deadline once; when it passes, the thread runs the fallback and ends.
 */
#include "Velmora/shell/TerminationSignals.h"

#include <QMetaObject>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {

// The write end, read by the async-signal-safe handler. -1 while none.
std::atomic<int> signalWriteEnd{-1};

constexpr char kSignalled = 1;
constexpr char kStop = 0;

extern "C" void onTerminationSignal(int) {
  const int fd = signalWriteEnd.load();
  if (fd < 0) return;
  const char byte = kSignalled;
  [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
}

// Waits up to `timeout` (none: for ever) for bytes; false when the object is
// going (a stop byte or a closed pipe).
bool waitForBytes(int fd, int timeout, bool& signalled) {
  pollfd watched{fd, POLLIN, 0};
  const int ready = ::poll(&watched, 1, timeout);
  // A timeout or an interrupted poll counts as nothing received, so the caller goes on to check
  // its deadline.
  if (ready <= 0) return true;
  char buffer[64];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  if (got == 0) return false;
  for (ssize_t i = 0; i < got; ++i) {
    if (buffer[i] == kStop) return false;
    signalled = true;
  }
  return true;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (signalWriteEnd.load() >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0) return;
  ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  // Published before the handlers are installed, so the first signal already finds its descriptor.
  // That end doesn't block: with a full buffer the byte is dropped, and the unread ones already
  // carry the request.
  signalWriteEnd.store(fds_[0]);
  watcher_ = std::thread([this] { watch(); });
  struct sigaction action = {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!watcher_.joinable()) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  // The default handlers are back by now, and the thread is joined before the descriptors close,
  // so it never polls a closed one.
  signalWriteEnd.store(-1);
  const char stop = kStop;
  [[maybe_unused]] const auto written = ::write(fds_[0], &stop, 1);
  watcher_.join();
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void TerminationSignals::watch() {
  using Steady = std::chrono::steady_clock;
  std::optional<Steady::time_point> deadline;
  bool answeredSeen = false;
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Steady::now()).count();
      // answered() sends no byte, so the thread wakes at least every 100 ms to look for it. With
      // 3000 ms left it waits 100, with 40 left 40, and past the deadline 0.
      timeout = int(std::max<long long>(0, std::min<long long>(left, 100)));
    }
    bool signalled = false;
    if (!waitForBytes(fds_[1], timeout, signalled)) return;
    if (signalled) {
      QMetaObject::invokeMethod(
          this, [this] { Q_EMIT quitRequested(); }, Qt::QueuedConnection);
      // A repeated signal asks again but doesn't extend the deadline.
      if (!deadline) deadline = Steady::now() + kAnswerWait;
    }
    if (!deadline) continue;
    if (answered_ && !answeredSeen) {
      // Taken: the sequence may save and deliver, but ends in time.
      answeredSeen = true;
      // Counted from here: an answer seen 1 s after the signal with a 20 s wait ends 21 s after
      // it.
      deadline = Steady::now() + endWait_.load();
    }
    if (Steady::now() < *deadline) continue;
    if (unanswered_) unanswered_();
    return;
  }
}

} // namespace velmora
