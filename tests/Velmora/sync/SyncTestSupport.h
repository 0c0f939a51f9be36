#pragma once
// A small library with a sync replica for the tests of the store's sync
// capture, and an application object for the whole test program.

#include "core/activity/ActivityLedgerUpkeep.h"
#include "core/model/Collection.h"
#include "core/storage/Archive.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncValueText.h"

#include <QString>
#include <QUrl>

namespace velmora::testing {

inline SyncBinding testBinding() {
  return {QStringLiteral("https://sync.example"), QStringLiteral("account")};
}

// T1 listing the paragraphs B1 and B2.
inline Collection smallLibrary() {
  Collection library;
  for (const char* id : {"B1", "B2"})
    library.blocks.set(QString::fromUtf8(id),
                       Block::make(QString::fromUtf8(id), BlockKind::paragraph, QStringLiteral("Text")));
  Thought thought;
  thought.id = QStringLiteral("T1");
  thought.title = QStringLiteral("Notes");
  thought.blocks = {QStringLiteral("B1"), QStringLiteral("B2")};
  library.thoughts.set(thought.id, thought);
  library.blockLocations = Collection::Locations();
  library.blockLocations->set(QStringLiteral("B1"), BlockLocation{QStringLiteral("T1"), 0});
  library.blockLocations->set(QStringLiteral("B2"), BlockLocation{QStringLiteral("T1"), 1});
  return library;
}

inline Collection withBlockText(Collection library, const QString& blockID, const QString& text) {
  Block block = *library.blocks.find(blockID);
  block.text = text;
  library.blocks.set(blockID, block);
  return library;
}

// The library with a replica that captured it and uploaded everything.
inline Archive syncedArchive(const Collection& library, const QString& peer = QStringLiteral("peer")) {
  Archive archive;
  archive.collection = library;
  SyncReplica replica = SyncReplica::make(testBinding(), peer);
  (void)replica.capture(library, nullptr);
  replica.pending = {};
  archive.sync = std::move(replica);
  return archive;
}

// The same archive bound to another server (the test service's address).
inline Archive boundTo(Archive archive, const QUrl& server) {
  archive.sync->binding.server = server.toString();
  return archive;
}

} // namespace velmora::testing
