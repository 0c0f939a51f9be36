#include "Velmora/shell/TerminationSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora {

namespace {

// The write end, read by the async-signal-safe handler. -1 while none.
std::atomic<int> signalWriteEnd{-1};

extern "C" void onTerminationSignal(int) {
  const int fd = signalWriteEnd.load();
  if (fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (signalWriteEnd.load() >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0) return;
  signalWriteEnd.store(fds_[0]);
  notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[64];
    while (::read(fds_[1], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT quitRequested();
  });
  struct sigaction action = {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  if (!notifier_) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
  signalWriteEnd.store(-1);
  ::close(fds_[0]);
  ::close(fds_[1]);
}

} // namespace velmora
