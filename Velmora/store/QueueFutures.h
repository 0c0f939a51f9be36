#pragma once
// Work posted to one of our serial queues, its result delivered as a QFuture
// that finishes on the queue's thread. Attach the continuation with a context
// object (future.then(object, ...)) so it runs on that object's thread.

#include "core/storage/TaskQueue.h"

#include <QFuture>
#include <QPromise>

#include <type_traits>
#include <utility>

namespace velmora {

template <class F>
QFuture<std::invoke_result_t<F>> runOnQueue(TaskQueue& queue, F work) {
  using R = std::invoke_result_t<F>;
  QPromise<R> promise;
  QFuture<R> future = promise.future();
  promise.start();
  queue.post([promise = std::move(promise), work = std::move(work)]() mutable {
    promise.addResult(work());
    promise.finish();
  });
  return future;
}

} // namespace velmora
