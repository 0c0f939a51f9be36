#pragma once
// Calls made on the GUI thread after a delay, cancelled by dropping their
// handle: the save debounce and other waits of the store. QtDelayedCalls uses
// real timers; ManualDelayedCalls runs when a test advances it (and moves a
// ManualClock along, so "now" and the timers agree).
//
// A call's action may drop its own handle or schedule new calls.

#include "core/foundation/Timestamp.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace velmora {

class DelayedCall {
public:
  virtual ~DelayedCall() = default;
};

class DelayedCalls {
public:
  virtual ~DelayedCalls() = default;
  [[nodiscard]] virtual std::unique_ptr<DelayedCall> after(std::chrono::milliseconds delay,
                                                           std::function<void()> action) = 0;
};

class QtDelayedCalls final : public DelayedCalls {
public:
  std::unique_ptr<DelayedCall> after(std::chrono::milliseconds delay, std::function<void()> action) override;
};

class ManualDelayedCalls final : public DelayedCalls {
public:
  explicit ManualDelayedCalls(ManualClock* clock = nullptr) : clock_(clock) {}
  std::unique_ptr<DelayedCall> after(std::chrono::milliseconds delay, std::function<void()> action) override;

  // Moves time forward, running every call that falls due, in due order.
  void advance(std::chrono::milliseconds by);
  std::chrono::milliseconds elapsed() const { return now_; }
  int pending() const { return static_cast<int>(calls_.size()); }

private:
  struct Pending {
    std::chrono::milliseconds due;
    std::function<void()> action;
  };
  class Handle;

  ManualClock* clock_;
  std::chrono::milliseconds now_{0};
  std::uint64_t nextID_ = 0;
  // Keyed by (due, id): due order, then order of scheduling.
  std::map<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>> calls_;
  std::shared_ptr<ManualDelayedCalls*> self_ = std::make_shared<ManualDelayedCalls*>(this);
};

} // namespace velmora
