#pragma once
// Work posted to one of the intelligence's worker queues, its result handed
// to a future; continuations attached with a context object arrive on that
// object's thread.

#include "core/storage/TaskQueue.h"

#include <QFuture>
#include <QPromise>

#include <memory>
#include <utility>

namespace velmora {

template <class T, class F>
QFuture<T> runQueued(TaskQueue& queue, F work) {
  auto promise = std::make_shared<QPromise<T>>();
  promise->start();
  QFuture<T> future = promise->future();
  queue.post([promise, work = std::move(work)]() mutable {
    promise->addResult(work());
    promise->finish();
  });
  return future;
}

} // namespace velmora
