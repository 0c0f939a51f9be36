/*
 * Each call is an action held until its delay has passed, and destroying the returned handle
 * removes it. The Qt variant gives every call its own single-shot QTimer and so needs a running
 * event loop; the manual one keeps calls in a sorted map that advance() drains. A caller has to
 * keep the handle for as long as it wants the call.
 */
#include "Velmora/store/DelayedCalls.h"

#include <QTimer>

namespace velmora {

namespace {

class TimerCall final : public DelayedCall {
public:
  TimerCall(std::chrono::milliseconds delay, std::function<void()> action) : timer_(new QTimer) {
    timer_->setSingleShot(true);
    // The lambda holds its own reference to the flag, so the write after action() stays valid when
    // the action has destroyed this TimerCall.
    QObject::connect(timer_, &QTimer::timeout, timer_, [running = running_, action = std::move(action)] {
      *running = true;
      action();
      *running = false;
    });
    timer_->start(delay);
  }
  // A timer whose timeout is running right now (its action dropped this
  // handle) goes later; any other at once, so a call made per keystroke
  // leaves nothing behind.
  ~TimerCall() override {
    timer_->stop();
    if (*running_)
      timer_->deleteLater();
    else
      delete timer_;
  }

private:
  std::shared_ptr<bool> running_ = std::make_shared<bool>(false);
  QTimer* timer_;
};

} // namespace

std::unique_ptr<DelayedCall> QtDelayedCalls::after(std::chrono::milliseconds delay, std::function<void()> action) {
  return std::make_unique<TimerCall>(delay, std::move(action));
}

class ManualDelayedCalls::Handle final : public DelayedCall {
public:
  Handle(std::weak_ptr<ManualDelayedCalls*> owner, std::pair<std::chrono::milliseconds, std::uint64_t> key)
      : owner_(std::move(owner)), key_(key) {}
  ~Handle() override {
    // A call that already ran has no entry left, so this erases nothing; the weak owner lets a
    // handle outlive its scheduler.
    if (auto owner = owner_.lock()) (*owner)->calls_.erase(key_);
  }

private:
  std::weak_ptr<ManualDelayedCalls*> owner_;
  std::pair<std::chrono::milliseconds, std::uint64_t> key_;
};

std::unique_ptr<DelayedCall> ManualDelayedCalls::after(std::chrono::milliseconds delay, std::function<void()> action) {
  const auto key = std::make_pair(now_ + delay, nextID_++);
  calls_.emplace(key, std::move(action));
  return std::make_unique<Handle>(self_, key);
}

void ManualDelayedCalls::advance(std::chrono::milliseconds by) {
  const auto target = now_ + by;
  // The front is read afresh each round, so calls added by an action count too: in advance(100ms),
  // one run at 40 that asks for 50 more is due at 90 and still runs.
  while (!calls_.empty() && calls_.begin()->first.first <= target) {
    auto first = calls_.begin();
    const auto due = first->first.first;
    if (clock_) clock_->advance(std::chrono::duration<double>(due - now_).count());
    now_ = due;
    // Taken out of the map first, because the action may drop its own handle or add calls.
    auto action = std::move(first->second);
    calls_.erase(first);
    action();
  }
  if (clock_) clock_->advance(std::chrono::duration<double>(target - now_).count());
  now_ = target;
}

} // namespace velmora
