#pragma once
// SIGTERM and SIGINT as a clean stop: the signal handler only writes a byte
// to a pipe, and the event loop, reading it, calls `stop` on the service's
// thread, where it may end the loop so that everything is closed in order
// (the database's WAL moved into its file). Other signals keep their
// default.

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace velmora::service {

class StopSignals final : public QObject {
public:
  // One per process; `stop` is told the signal's number.
  explicit StopSignals(std::function<void(int signal)> stop);
  ~StopSignals() override;

private:
  std::function<void(int)> stop_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace velmora::service
