#pragma once
// An in-memory stand-in for the sync service's storage of registers: one
// joined register per key and a change counter, for tests of replicas that
// exchange versions and for a test server to keep its rows in.
//
// put() joins a register into the stored one (the service's merge); the
// counter rises only when that changed something, and each key remembers
// the counter of its last change, so a reader can ask for what changed
// after the counter it last saw. A join that fails changes nothing.

#include "core/sync/SyncDataError.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncVersion.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <map>
#include <utility>

namespace velmora::testing {

class SyncJoinStore {
public:
  // True when the stored register changed.
  std::expected<bool, SyncDataError> put(const QString& key, const SyncRegister& incoming) {
    Entry& entry = entries_[key];
    auto merged = joined(entry.syncRegister, incoming);
    if (!merged) {
      if (entry.syncRegister.versions.empty()) entries_.erase(key);
      return std::unexpected(merged.error());
    }
    if (*merged == entry.syncRegister && entry.changed != 0) return false;
    entry.syncRegister = std::move(*merged);
    entry.changed = ++revision_;
    return true;
  }

  // Uploads a replica's pending keys (their registers as the replica holds
  // them) and clears them from its pending set, as a successful upload does.
  std::expected<void, SyncDataError> upload(SyncReplica& replica) {
    for (const QString& key : replica.pending.sorted()) {
      const SyncRegister* held = replica.records.find(key);
      if (!held) continue;
      if (auto stored = put(key, *held); !stored) return std::unexpected(stored.error());
      replica.pending.remove(key);
    }
    return {};
  }

  std::int64_t revision() const { return revision_; }
  qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }

  const SyncRegister* find(const QString& key) const {
    const auto at = entries_.find(key);
    return at == entries_.end() ? nullptr : &at->second.syncRegister;
  }

  // The registers changed after `revision` (all of them for 0).
  SyncRegisterBatch changedSince(std::int64_t revision) const {
    SyncRegisterBatch batch;
    for (const auto& [key, entry] : entries_)
      if (entry.changed > revision) batch.emplace(key, entry.syncRegister);
    return batch;
  }
  SyncRegisterBatch all() const { return changedSince(0); }

private:
  struct Entry {
    SyncRegister syncRegister;
    std::int64_t changed = 0;
  };
  std::map<QString, Entry> entries_;
  std::int64_t revision_ = 0;
};

} // namespace velmora::testing
