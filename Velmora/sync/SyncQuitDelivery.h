#pragma once
// One bounded chance, while the application quits, for the library's
// pending rows to reach the service: batches are built on a worker from a
// copy of the replica (2000 rows, 6,000,000 bytes each, the copy's pending
// set shrinking as they are written), written to the transport, and then
// the transport's pending count is read every 20 ms until it is 0. Whatever
// comes first ends it: everything delivered, a failure (silently), or the
// budget running out on the monotonic clock, when the future resolves at
// once and work still under way is dropped. The store's replica is never
// changed, so every key pending at quit stays pending in the library.
//
// Nothing happens (an already finished future) for an empty pending set or
// a budget that is not a finite number above 0.

#include "Velmora/sync/transport/SyncRowTransport.h"

#include "core/foundation/Pending.h"
#include "core/sync/SyncReplica.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace velmora {

class DelayedCalls;
class TaskQueue;

namespace SyncQuitDelivery {

inline constexpr std::chrono::milliseconds kAcknowledgementPoll{20};

using Write = std::function<Pending<SyncResult<void>>(std::vector<SyncRow>)>;
// Rows the transport holds undelivered; none when it can't tell.
using Undelivered = std::function<std::optional<std::int64_t>()>;

struct Timing {
  DelayedCalls& delays;
  std::function<std::chrono::milliseconds()> now;
  TaskQueue& work;
};

// `owner` (on the GUI thread) ends the delivery when it goes.
Pending<void> send(SyncReplica replica, double budgetSeconds, Write write, Undelivered pending, Timing timing,
                   QObject* owner);

} // namespace SyncQuitDelivery

} // namespace velmora
