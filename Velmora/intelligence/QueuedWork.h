#pragma once
// Work posted to one of the intelligence's worker queues, its result handed
// to a Pending; receivers attached with a context object arrive on that
// object's thread.

#include "core/foundation/Pending.h"
#include "core/storage/TaskQueue.h"

#include <memory>
#include <utility>

namespace velmora {

template <class T, class F>
Pending<T> runQueued(TaskQueue& queue, F work) {
  auto promise = std::make_shared<Promise<T>>();
  Pending<T> future = promise->pending();
  queue.post([promise, work = std::move(work)]() mutable { promise->fulfil(work()); });
  return future;
}

} // namespace velmora
