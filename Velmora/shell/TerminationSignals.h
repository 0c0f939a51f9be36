#pragma once
// SIGTERM and SIGINT as ordinary quit requests. The handler only writes one
// byte into a pipe; a socket notifier on the GUI thread reads it and emits
// quitRequested, so the quit sequence runs in the event loop like any other.
//
// At most one instance may exist (the C signal handler needs the pipe's
// write end in a process-wide variable); creating a second one fails.

#include <QObject>

class QSocketNotifier;

namespace velmora {

class TerminationSignals final : public QObject {
  Q_OBJECT
public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

  // False when the pipe or the handlers could not be installed.
  bool installed() const { return notifier_ != nullptr; }

Q_SIGNALS:
  void quitRequested();

private:
  int fds_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
};

} // namespace velmora
