#include "Velmora/sync/SyncResolution.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/store/ThreadedParts.h"
#include "Velmora/sync/ReceivedRows.h"
#include "Velmora/sync/SyncPresentation.h"
#include "Velmora/sync/SyncReviewContent.h"

#include "core/model/Availability.h"
#include "core/storage/LibraryDisk.h"
#include "core/sync/SyncBlockRebuild.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncValueText.h"

#include <QUuid>

#include <algorithm>
#include <set>

namespace velmora {

namespace {

const QString kBlockPrefix = QStringLiteral("block:");

QString newIdentifier() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// The copy of a version's block kept beside the chosen one: a new block id
// and new date chips (in its text and its cells). The task's own reminder
// keeps its id, and so does the chip id its reminder follows.
Block recoveredCopy(Block block) {
  block.id = newIdentifier();
  for (TextMark& mark : block.marks)
    if (mark.dateMention) mark.dateMention->id = newIdentifier();
  if (block.cellMarks) {
    for (auto& row : *block.cellMarks)
      for (auto& cell : row)
        for (TextMark& mark : cell)
          if (mark.dateMention) mark.dateMention->id = newIdentifier();
  }
  return block;
}

SyncFailure failureOf(const QString& description) {
  return SyncFailure::saying(description);
}

// `after` built on `before`: the entries that differ set into a copy of
// `before`, so the two share everything else and whatever compares or
// writes them later (the library write, the store's publication, the next
// save) costs what changed rather than the whole map.
template <class Map>
Map sharingWith(const Map& before, const Map& after) {
  Map shared = before;
  Map::diff(
      before, after, [&](const auto& key, const auto& value) { shared.set(key, value); },
      [&](const auto& key, const auto&) { shared.remove(key); },
      [&](const auto& key, const auto&, const auto& value) { shared.set(key, value); });
  return shared;
}

// A rebuilt library turned into an edit of `before` (cheap when it was
// patched from `before` and already shares its maps).
Collection sharingWith(const Collection& before, Collection after) {
  after.thoughts = sharingWith(before.thoughts, after.thoughts);
  after.blocks = sharingWith(before.blocks, after.blocks);
  after.connections = sharingWith(before.connections, after.connections);
  after.workspaces = sharingWith(before.workspaces, after.workspaces);
  after.trashBlocks = sharingWith(before.trashBlocks, after.trashBlocks);
  if (before.blockLocations && after.blockLocations)
    after.blockLocations = sharingWith(*before.blockLocations, *after.blockLocations);
  // The endpoint index follows the shared connections from where it was.
  after.endpoints = before.endpoints;
  after.endpoints.follow(after.connections);
  return after;
}

} // namespace

SyncArchiveWriter libraryFileWriter(AppStore& store, LibraryDisk& disk) {
  return [&store, &disk](const Archive& archive) -> std::expected<void, SyncFailure> {
    if (auto written = disk.write(archive, store.file()); !written)
      return std::unexpected(failureOf(written.error().description()));
    return {};
  };
}

QString recoverSyncedBlock(const Block& block, Collection& library, const Clock& clock) {
  std::vector<Thought> listing;
  library.thoughts.forEach([&](const QString&, const Thought& thought) {
    if (std::find(thought.blocks.begin(), thought.blocks.end(), block.id) != thought.blocks.end())
      listing.push_back(thought);
  });
  for (Thought& thought : listing) {
    std::erase(thought.blocks, block.id);
    library.thoughts.set(thought.id, thought);
  }
  Thought recovered = Thought::make(newIdentifier(), QStringLiteral("Recovered writing"), {block.id}, clock);
  const QString thoughtID = recovered.id;
  library.thoughts.set(thoughtID, std::move(recovered));
  library.blocks.set(block.id, block);
  library.trashBlocks.remove(block.id);
  if (library.blockLocations) library.blockLocations->set(block.id, BlockLocation{thoughtID, 0});
  return thoughtID;
}

std::expected<void, SyncFailure> resolveSync(AppStore& store, const SyncArchiveWriter& write, const QString& key,
                                             const std::optional<QString>& versionID, bool keepAll,
                                             const SyncRegister& reviewed) {
  const auto refuse = [](SyncUIError error) { return std::unexpected(SyncFailure::of(error)); };
  if (store.readOnly()) return refuse(SyncUIError::save);
  if (!store.saving().flush()) return refuse(SyncUIError::save);
  if (!store.archive().sync || !key.startsWith(kBlockPrefix)) return refuse(SyncUIError::save);

  const SyncRegister* current = store.archive().sync->records.find(key);
  if (!current || !(*current == reviewed)) return refuse(SyncUIError::reviewChanged);
  const SyncRegister shown = *current;
  for (const SyncVersion& version : shown.versions)
    if (SyncReviewContent::read(version.value).kind() == SyncReviewContent::Kind::unreadable)
      return refuse(SyncUIError::unreadableReview);

  std::optional<SyncVersion> kept;
  if (versionID) {
    const auto found = std::find_if(shown.versions.begin(), shown.versions.end(),
                                    [&](const SyncVersion& version) { return version.id == *versionID; });
    if (found == shown.versions.end()) return refuse(SyncUIError::reviewChanged);
    kept = *found;
  } else {
    const QString* chosen = store.archive().sync->preferredVersions.find(key);
    kept = preferred(shown, chosen ? std::optional<QString>(*chosen) : std::nullopt);
    if (!kept) return refuse(SyncUIError::invalidData);
  }
  const std::optional<QString> keptValue = kept->value;

  Archive archive = store.archiveIncludingViewports();
  SyncReplica replica = *archive.sync;
  if (auto written = replica.write(key, keptValue, true); !written)
    return std::unexpected(failureOf(written.error().description()));
  // Only the resolved block is rebuilt (put in or taken out) when the
  // library stands as the visible values left it (the flush captured every
  // edit); what the patch cannot read rebuilds the whole library, reading
  // its parts side by side as a receive does.
  const QString resolvedBlockID = key.mid(kBlockPrefix.size());
  auto rebuilt = SyncProjection::projectBlockChange(replica, archive.collection, resolvedBlockID, ThreadedParts());
  if (!rebuilt) return std::unexpected(failureOf(rebuilt.error().description()));
  Collection library = sharingWith(archive.collection, std::move(*rebuilt));
  // The replica's baseline is now the projection of the rebuilt library, so
  // the capture below projects only what recovering writing changes in it
  // rather than the whole library again.
  const Collection projected = library;

  if (keptValue) {
    if (const Block* block = library.blocks.find(resolvedBlockID);
        block && !isAvailable(library, ContentRef::block(resolvedBlockID))) {
      const Block copy = *block;
      recoverSyncedBlock(copy, library, store.clock());
    }
  }
  if (keepAll) {
    std::set<std::optional<QString>> seen{keptValue};
    for (const SyncVersion& version : shown.versions) {
      if (!version.value || seen.contains(version.value)) continue;
      seen.insert(version.value);
      auto block = SyncProjection::decode<Block>(*version.value);
      if (!block) return std::unexpected(failureOf(block.error().description()));
      recoverSyncedBlock(recoveredCopy(std::move(*block)), library, store.clock());
    }
  }

  if (auto captured = replica.capture(library, &projected); !captured)
    return std::unexpected(failureOf(captured.error().description()));
  archive.collection = std::move(library);
  archive.sync = std::move(replica);
  // What the baseline was just projected from: a suggestion the repair
  // drops is captured against it, not by projecting the whole library again.
  const Collection baselineSource = archive.collection;
  if (auto repaired = ReceivedRows::reconcileSession(archive, baselineSource); !repaired)
    return std::unexpected(repaired.error());
  if (auto written = write(archive); !written) return std::unexpected(written.error());

  const std::optional<QString> previousWorkspace = store.archive().session.workspaceID;
  store.setArchive(std::move(archive));
  store.saving().cancelScheduled();
  store.saving().setNeedsSave(false);
  reconcileSyncPresentation(store, previousWorkspace);
  if (ReminderSeam* reminders = store.reminders()) reminders->synchronize(false);
  if (IntelligenceSeam* intelligence = store.intelligence()) intelligence->schedulePreparation(true);
  return {};
}

} // namespace velmora
