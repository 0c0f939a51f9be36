#pragma once
// The reading work a shown canvas keeps going: for the canvas's current
// request (workspace, canvas writing revision, whether a key is in use) it
// prepares the batch, says so (`prepared`), waits a moment so a burst of
// edits asks once, then refreshes the readings. A new request cancels the
// work of the old one and starts again; hiding the canvas cancels it.

#include "Velmora/intelligence/CancelToken.h"
#include "Velmora/intelligence/CanvasReadingRecords.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class CanvasReadings;
class DelayedCall;
class DelayedCalls;

class CanvasReadingTask {
public:
  static constexpr std::chrono::milliseconds kPause{650};

  CanvasReadingTask(CanvasReadings& readings, DelayedCalls& delays, std::chrono::milliseconds pause = kPause);
  ~CanvasReadingTask();

  // Restarts the work when `request` differs from the one it runs for.
  void follow(const CanvasReadingRequest& request);
  void cancel();
  const std::optional<CanvasReadingRequest>& request() const { return request_; }

  // Called each time a preparation the task still wants has ended.
  std::function<void()> prepared;

private:
  CanvasReadings& readings_;
  DelayedCalls& delays_;
  std::chrono::milliseconds pause_;
  std::optional<CanvasReadingRequest> request_;
  CancelToken token_;
  std::unique_ptr<DelayedCall> pending_;
  std::shared_ptr<CanvasReadingTask*> self_ = std::make_shared<CanvasReadingTask*>(this);
};

} // namespace velmora
