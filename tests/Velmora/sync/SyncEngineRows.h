#pragma once
// Rows as another device would send them: a block's text edited after
// (or beside) the version this library holds.

#include "core/model/Collection.h"
#include "core/storage/Archive.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncRow.h"
#include "core/sync/SyncValueText.h"

namespace velmora::testing {

// `concurrent`: the new version has not seen the local one (a conflict).
inline SyncRow remoteBlockEdit(const Archive& archive, const QString& blockID, const QString& text,
                               const QString& peer = QStringLiteral("other"), bool concurrent = false,
                               std::int64_t counter = 1) {
  const QString key = SyncProjection::blockKey(blockID);
  Block block = *archive.collection.blocks.find(blockID);
  block.text = text;
  const SyncRegister* held = archive.sync->records.find(key);
  SyncClock clock = concurrent || !held ? SyncClock{} : combinedClock(*held);
  clock[peer] = counter;
  SyncVersion version{peer + QStringLiteral(":") + QString::number(counter), clock,
                      SyncProjection::encode(block).value()};
  SyncRegister value{{version}};
  if (concurrent && held) value = joined(*held, value).value();
  return {key, SyncProjection::encode(value).value()};
}

} // namespace velmora::testing
