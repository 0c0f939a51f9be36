#pragma once
// Processes that keep every core busy while they live: the busy machine the
// journeys that are about the window's speed run beside.

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace velmora::testing {

class BusyProcesses {
public:
  explicit BusyProcesses(int count = 8) {
    for (int i = 0; i < count; ++i) {
      auto process = std::make_unique<QProcess>();
      process->start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
      if (process->waitForStarted(5000)) processes_.push_back(std::move(process));
    }
  }
  ~BusyProcesses() {
    for (const std::unique_ptr<QProcess>& process : processes_) {
      process->kill();
      process->waitForFinished(5000);
    }
  }
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;
  std::size_t running() const { return processes_.size(); }

private:
  std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace velmora::testing
