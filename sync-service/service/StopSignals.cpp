/*
 * Turns SIGTERM and SIGINT into an ordinary callback on the Qt event loop. The signal handler
 * writes the signal's number as one byte into a socket pair, and a notifier on the other end reads
 * it and calls `stop_`.
 */
#include "sync-service/service/StopSignals.h"

#include <csignal>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::service {

namespace {

// The pipe's ends; the handler may touch nothing else.
int pipeEnds[2] = {-1, -1};

// Only write() is used because few functions may be called inside a signal handler. The end is
// non-blocking, so a full buffer loses the byte instead of hanging the process.
void noteSignal(int signal) {
  const unsigned char byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
}

} // namespace

StopSignals::StopSignals(std::function<void(int)> stop) : stop_(std::move(stop)) {
  // Without the pair no handler is installed, and both signals keep their previous behaviour.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0) return;
  ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
  notifier_ = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    unsigned char byte = 0;
    if (::read(pipeEnds[0], &byte, 1) == 1) stop_(byte);
  });
  // Installed last, once the descriptors and notifier exist.
  struct sigaction action {};
  action.sa_handler = noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

StopSignals::~StopSignals() {
  ::signal(SIGTERM, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  // The default actions are back by now, and the notifier goes before the descriptor it watches is
  // closed.
  notifier_.reset();
  for (int& end : pipeEnds)
    if (end >= 0) ::close(std::exchange(end, -1));
}

} // namespace velmora::service
