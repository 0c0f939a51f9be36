#pragma once
// Work posted to one of our serial queues, its result delivered as a Pending
// fulfilled on the queue's thread. Attach the receiver with a context object
// (pending.then(object, ...)) so it runs on that object's thread.

#include "core/foundation/Pending.h"
#include "core/storage/TaskQueue.h"

#include <type_traits>
#include <utility>

namespace velmora {

template <class F>
Pending<std::invoke_result_t<F>> runOnQueue(TaskQueue& queue, F work) {
  using R = std::invoke_result_t<F>;
  Promise<R> promise;
  Pending<R> future = promise.pending();
  queue.post([promise = std::move(promise), work = std::move(work)]() mutable { promise.fulfil(work()); });
  return future;
}

} // namespace velmora
