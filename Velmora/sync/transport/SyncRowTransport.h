#pragma once
// What the sync controller needs of a transport: one account's rows in a
// store on this computer and their delivery to and from the service. The
// real one is SyncTransport; tests script their own.
//
// - keys() (before connect): the keys the store holds.
// - connect(): delivery starts; never fails because the network is down.
// - dataRevision(): moves only when received rows changed a stored state;
//   none when the transport cannot tell (then every pass reads the rows).
// - rows(changedAfter): every row the store holds, one per key; given a
//   data revision this transport reported, only the rows a receive changed
//   after it (enough for a reader that took in every row up to then).
// - write(): resolves once the rows are committed: from then on they are the
//   store's to deliver, whatever happens to the program.
// - status(): cached, never waits.
// - disconnect() then close(): return at once, also with a hung service.
//
// Futures resolve on the transport's own thread; attach continuations with
// a context object.

#include "Velmora/sync/transport/SyncServiceError.h"
#include "Velmora/sync/transport/SyncTransportStatus.h"

#include "core/foundation/Pending.h"
#include "core/sync/SyncRow.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

namespace velmora {

template <class T>
using SyncResult = std::expected<T, SyncServiceError>;

class SyncRowTransport {
public:
  virtual ~SyncRowTransport() = default;
  virtual Pending<SyncResult<std::vector<QString>>> keys() = 0;
  virtual Pending<SyncResult<void>> connect() = 0;
  virtual std::optional<std::uint64_t> dataRevision() const = 0;
  virtual Pending<SyncResult<std::vector<SyncRow>>> rows(std::optional<std::uint64_t> changedAfter) = 0;
  virtual Pending<SyncResult<void>> write(std::vector<SyncRow> rows) = 0;
  virtual SyncTransportStatus status() const = 0;
  virtual void disconnect() = 0;
  virtual void close() = 0;
};

} // namespace velmora
