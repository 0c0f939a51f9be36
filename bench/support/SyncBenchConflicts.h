#pragma once
// The generated library bound to its replica, with `count` of its paragraphs
// written differently on two other devices that did not know each other's
// version: each of those keys holds two versions, neither superseding the
// other, and the library shows the preferred one. Made once per count and
// process.
#include "bench/support/SyncBenchReplicas.h"

#include "core/storage/Archive.h"
#include "core/sync/SyncRegisterJoin.h"

#include <cstdlib>
#include <map>
#include <vector>

namespace velmora {

struct SyncBenchConflicts {
  Archive archive;
  std::vector<QString> keys; // the conflicting block keys
};

inline const SyncBenchConflicts& benchConflicts(int count) {
  static std::map<int, SyncBenchConflicts> made;
  if (auto found = made.find(count); found != made.end()) return found->second;
  SyncBenchConflicts conflicts;
  conflicts.archive.collection = benchLibrary();
  SyncReplica replica = benchLibraryReplica();
  for (const auto& [id, block] : benchLibrary().blocks) {
    if (static_cast<int>(conflicts.keys.size()) == count) break;
    if (block.kind != BlockKind::paragraph || block.text.isEmpty() || !block.marks.empty()) continue;
    const QString key = SyncProjection::blockKey(id);
    if (!replica.records.find(key)) continue;
    SyncRegister held;
    for (const char* peer : {"LAPTOP", "STUDIO"}) {
      Block changed = block;
      changed.text += QStringLiteral(" (written on the %1)").arg(QString::fromLatin1(peer).toLower());
      SyncReplica theirs = replica;
      theirs.peerID = QString::fromLatin1(peer);
      theirs.counter = 0;
      auto value = SyncProjection::encode(changed);
      if (!value || !theirs.write(key, *value, true)) std::abort();
      auto joinedRegister = joined(held, *theirs.records.find(key));
      if (!joinedRegister) std::abort();
      held = std::move(*joinedRegister);
    }
    replica.records.set(key, held);
    conflicts.keys.push_back(key);
  }
  if (static_cast<int>(conflicts.keys.size()) != count) std::abort();
  auto projected = replica.project(conflicts.archive.collection);
  if (!projected) std::abort();
  conflicts.archive.collection = std::move(*projected);
  replica.pending = {};
  conflicts.archive.sync = std::move(replica);
  return made.emplace(count, std::move(conflicts)).first->second;
}

} // namespace velmora
