#pragma once
// Bringing received rows into the store: the merge (ReceivedRows) runs on
// the given queue from a snapshot, the whole resulting archive is written
// through the library writer, and only then is it installed, in one
// assignment, with no undo entry, no activity event and no save of its own.
//
// The result is dropped (false: read the rows again later) when the library
// changed since the snapshot, became read-only, `cancelled` was set, or an
// editor composes text with an input method — tested when the merge
// returns and again after the write (a result dropped after the write puts
// the store's own archive back on disk with a save). True: applied, or
// nothing in the rows was new. A failure leaves the store's archive as it
// was.

#include "Velmora/sync/SyncFailure.h"

#include "core/foundation/Pending.h"
#include "core/sync/SyncRow.h"

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class AppStore;
class LibraryDisk;
class TaskQueue;

struct SyncReceiving {
  AppStore& store;
  LibraryDisk& disk;
  TaskQueue& work;
  // Whether an editor holds marked (input-method) text.
  std::function<bool()> composing;

  Pending<std::expected<bool, SyncFailure>> receive(std::vector<SyncRow> rows,
                                                    std::shared_ptr<std::atomic<bool>> cancelled);
};

} // namespace velmora
