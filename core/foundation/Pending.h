#pragma once
// A value handed from the thread that makes it to the object that takes it
// in: Promise<T> is the making end, Pending<T> the taking end. This is the
// one way work finished elsewhere comes back to the program's objects.
//
// Contract:
// - A receiver attached with `then(context, …)` runs on the context's thread,
//   on a later turn of its event loop, at most once, and never inside the
//   call that attached it, not even when the value is already there. It is
//   dropped, unrun, when the context is gone by then.
// - Whichever comes second, the value or the receiver, posts the call; the
//   state between them is guarded by a mutex, so fulfilling on one thread
//   while attaching on another never loses or repeats a delivery.
// - A Promise dropped without a value cancels: receivers get their
//   `canceled` call (posted the same way), or nothing when they have none,
//   and a Pending made by `then` is cancelled in turn.
// - A receiver that returns a Pending<U> gives a Pending<U> (not a Pending
//   of a Pending), fulfilled or cancelled with the one it returned.
// - `map` transforms without a context: it runs on whichever thread brings
//   the value (or in the attaching call when the value is already there), so
//   it must be cheap and touch nothing but its argument.
// - Several receivers may wait on one Pending (copies share the state); each
//   gets the value, which the state keeps.
// - `waitForFinished()` blocks; never call it on the thread the value needs.
//
// A context on the GUI thread is reached through the application object, so
// it may be deleted at any time before the call runs. A context on another
// thread is posted to directly: it must outlive the work or be deleted on its
// own thread.
//
// Why not QFuture::then(context, …): in Qt 6.4 it runs inline when the future
// has finished, and a continuation attached while another thread finishes
// the future can run twice (its second run finds a moved-from promise).

#include <QObject>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace velmora {

template <class T>
class Promise;
template <class T>
class Pending;

namespace pendingDetail {

template <class T>
struct Slot {
  using type = T;
};
template <>
struct Slot<void> {
  using type = std::monostate;
};

// Runs `call` on `thread` (the context's) on a later turn of its event loop,
// unless `context` is gone by then.
void post(const QPointer<QObject>& context, QThread* thread, std::move_only_function<void()> call);

// What a receiver's Pending holds: a receiver that returns a Pending<U> gives
// a Pending<U>, fulfilled when that one is.
template <class R>
struct Flattened {
  using type = R;
  static constexpr bool nested = false;
};
template <class U>
struct Flattened<Pending<U>> {
  using type = U;
  static constexpr bool nested = true;
};

// f(value), or f() for a Pending<void>.
template <class T, class F, class V>
decltype(auto) invokeWith(F& f, const V& value) {
  if constexpr (std::is_void_v<T>)
    return f();
  else
    return f(value);
}

template <class T>
class State : public std::enable_shared_from_this<State<T>> {
public:
  using Value = typename Slot<T>::type;
  struct Receiver {
    QPointer<QObject> context;
    QThread* thread = nullptr; // null: run where the value arrives (map)
    std::move_only_function<void(const Value&)> onValue;
    std::move_only_function<void()> onCanceled;
  };

  explicit State(bool canceled = false) : canceled_(canceled) {}

  void attach(Receiver receiver) {
    std::unique_lock lock(mutex_);
    if (!settledLocked()) {
      receivers_.push_back(std::move(receiver));
      return;
    }
    lock.unlock();
    deliver(std::move(receiver));
  }

  // Sets the value, or cancels when there is none; only the first settling counts.
  void settle(std::optional<Value> value) {
    std::vector<Receiver> waiting;
    {
      std::lock_guard lock(mutex_);
      if (settledLocked()) return;
      if (value)
        value_ = std::move(value);
      else
        canceled_ = true;
      waiting.swap(receivers_);
    }
    settledSignal_.notify_all();
    for (Receiver& receiver : waiting) deliver(std::move(receiver));
  }

  bool isFinished() const {
    std::lock_guard lock(mutex_);
    return settledLocked();
  }
  bool isCanceled() const {
    std::lock_guard lock(mutex_);
    return canceled_;
  }
  void wait() const {
    std::unique_lock lock(mutex_);
    settledSignal_.wait(lock, [this] { return settledLocked(); });
  }
  // Once settled the value never changes, so it is read without the lock.
  const Value& value() const {
    wait();
    if (!value_) qFatal("Pending::result() on a cancelled value");
    return *value_;
  }

private:
  bool settledLocked() const { return value_.has_value() || canceled_; }

  void deliver(Receiver receiver) {
    const QPointer<QObject> context = receiver.context;
    QThread* const thread = receiver.thread;
    auto run = [self = this->shared_from_this(), receiver = std::move(receiver)]() mutable {
      if (self->value_)
        receiver.onValue(*self->value_);
      else if (receiver.onCanceled)
        receiver.onCanceled();
    };
    if (!thread)
      run();
    else
      post(context, thread, std::move(run));
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable settledSignal_;
  std::optional<Value> value_;
  bool canceled_;
  std::vector<Receiver> receivers_;
};

} // namespace pendingDetail

template <class T>
class Pending {
public:
  using Value = typename pendingDetail::Slot<T>::type;

  // Cancelled: nothing will come.
  Pending() : state_(std::make_shared<pendingDetail::State<T>>(true)) {}

  // Fulfilled or cancelled.
  bool isFinished() const { return state_->isFinished(); }
  bool isCanceled() const { return state_->isCanceled(); }
  void waitForFinished() const { state_->wait(); }
  // Waits for the value; fatal when it was cancelled.
  const Value& result() const requires(!std::is_void_v<T>) { return state_->value(); }

  // `onValue(value)` (or `onValue()`) on the context's thread; returns what it
  // returns, as a Pending that is cancelled when this one is or when the
  // context is gone first.
  template <class F>
  auto then(QObject* context, F onValue) const {
    return attach(context, std::move(onValue), [] {});
  }
  // The same, with `onCanceled()` called on the context's thread when this
  // is cancelled.
  template <class F, class G>
  auto then(QObject* context, F onValue, G onCanceled) const {
    return attach(context, std::move(onValue), std::move(onCanceled));
  }
  // `transform(value)` where the value arrives (see the contract above).
  template <class F>
  auto map(F transform) const {
    return attach(nullptr, std::move(transform), [] {});
  }

private:
  template <class U>
  friend class Promise;
  template <class U>
  friend class Pending;
  explicit Pending(std::shared_ptr<pendingDetail::State<T>> state) : state_(std::move(state)) {}

  template <class F, class G>
  auto attach(QObject* context, F onValue, G onCanceled) const {
    using Returned = std::decay_t<decltype(pendingDetail::invokeWith<T>(onValue, std::declval<const Value&>()))>;
    using R = typename pendingDetail::Flattened<Returned>::type;
    auto next = std::make_shared<Promise<R>>();
    Pending<R> chained = next->pending();
    typename pendingDetail::State<T>::Receiver receiver;
    if (context) {
      Q_ASSERT(context->thread());
      receiver.context = context;
      receiver.thread = context->thread();
    }
    receiver.onValue = [next, onValue = std::move(onValue)](const Value& value) mutable {
      if constexpr (pendingDetail::Flattened<Returned>::nested) {
        pendingDetail::invokeWith<T>(onValue, value).pipeInto(next);
      } else if constexpr (std::is_void_v<R>) {
        pendingDetail::invokeWith<T>(onValue, value);
        next->fulfil();
      } else {
        next->fulfil(pendingDetail::invokeWith<T>(onValue, value));
      }
    };
    // `next` is dropped with the receiver, which cancels what follows.
    receiver.onCanceled = std::move(onCanceled);
    state_->attach(std::move(receiver));
    return chained;
  }

  // Fulfils `next` with this value where it arrives; cancelling this drops
  // `next`, which cancels it.
  void pipeInto(std::shared_ptr<Promise<T>> next) const {
    typename pendingDetail::State<T>::Receiver receiver;
    receiver.onValue = [next](const Value& value) {
      if constexpr (std::is_void_v<T>)
        next->fulfil();
      else
        next->fulfil(value);
    };
    state_->attach(std::move(receiver));
  }

  std::shared_ptr<pendingDetail::State<T>> state_;
};

template <class T>
class Promise {
public:
  using Value = typename pendingDetail::Slot<T>::type;

  Promise() : state_(std::make_shared<pendingDetail::State<T>>()) {}
  Promise(Promise&&) noexcept = default;
  Promise& operator=(Promise&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  Promise(const Promise&) = delete;
  Promise& operator=(const Promise&) = delete;
  ~Promise() { cancel(); }

  Pending<T> pending() const { return Pending<T>(state_); }

  // The first fulfilling counts; later ones are ignored.
  void fulfil(Value value) requires(!std::is_void_v<T>) {
    if (state_) state_->settle(std::move(value));
  }
  void fulfil() requires std::is_void_v<T> {
    if (state_) state_->settle(Value{});
  }

private:
  void cancel() {
    if (state_) state_->settle(std::nullopt);
  }

  std::shared_ptr<pendingDetail::State<T>> state_;
};

// A Pending that already holds `value`; its receivers still run later.
template <class T>
Pending<std::decay_t<T>> fulfilled(T&& value) {
  Promise<std::decay_t<T>> promise;
  promise.fulfil(std::forward<T>(value));
  return promise.pending();
}
inline Pending<void> fulfilled() {
  Promise<void> promise;
  promise.fulfil();
  return promise.pending();
}

} // namespace velmora
