#pragma once
// SIGTERM and SIGINT as ordinary quit requests. The handler only writes one
// byte into a pipe; a thread of this object's own reads it and asks the GUI
// thread to emit quitRequested, so the quit sequence runs in the event loop
// like any other.
//
// The request never depends on the GUI thread being free: when the GUI thread
// hasn't taken it (answered()) within kAnswerWait, busy with long work, or the
// process still runs the end wait it gave when it did (kEndWait while a save
// may be under way, less when nothing is left to save), `unanswered` runs on
// the watching thread. It must end the process (keeping what can't be saved
// first).
//
// At most one instance may exist (the C signal handler needs the pipe's
// write end in a process-wide variable); creating a second one fails.

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace velmora {

class TerminationSignals final : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kAnswerWait{3000};
  static constexpr std::chrono::milliseconds kEndWait{20000};

  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

  // False when the pipe or the handlers could not be installed.
  bool installed() const { return watcher_.joinable(); }

  // Set before a signal can come; runs on the watching thread.
  void setUnanswered(std::function<void()> unanswered) { unanswered_ = std::move(unanswered); }
  // The GUI thread has taken the request, and the process ends within
  // `endWait` from now. Any thread.
  void answered(std::chrono::milliseconds endWait = kEndWait) {
    endWait_ = endWait;
    answered_ = true;
  }

Q_SIGNALS:
  void quitRequested();

private:
  void watch();

  int fds_[2] = {-1, -1};
  std::function<void()> unanswered_;
  std::atomic<bool> answered_{false};
  std::atomic<std::chrono::milliseconds> endWait_{kEndWait};
  std::thread watcher_;
};

} // namespace velmora
