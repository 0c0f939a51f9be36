#pragma once
// A caller's way to abandon a model call or an index operation. Copies share
// one state. cancel() and onCancel() are GUI-thread calls (the transport
// aborts its reply from there); isCancelled() may be read from any thread,
// which is how the index thread notices a superseded rebuild between items.

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class CancelToken {
public:
  CancelToken() : state_(std::make_shared<State>()) {}

  void cancel() const;
  bool isCancelled() const { return state_->cancelled.load(std::memory_order_acquire); }
  // Runs `action` when the token is cancelled (at once if it already is).
  void onCancel(std::function<void()> action) const;

private:
  struct State {
    std::atomic<bool> cancelled{false};
    std::vector<std::function<void()>> actions;
  };
  std::shared_ptr<State> state_;
};

} // namespace velmora
