/*
 * Collects the media an archive still refers to, and converts the archive to and from JSON. The
 * walk feeds current blocks, then both history stacks, then the library replica's block versions
 * into one gatherer, whose keyed map drops duplicates before the result is moved out. The JSON
 * reader and writer have to agree on the key names and on which of them may be absent.
 */
#include "core/storage/Archive.h"

#include "core/foundation/JsonRecord.h"
#include "core/foundation/PersistentMapJson.h"

#include <map>

namespace velmora {

namespace {

// Later additions under the same asset id and name replace earlier ones.
class MediaGatherer {
public:
  void add(const std::optional<WritingMedia>& media) {
    if (!media || !media->assetID || !media->isValid()) return;
    // The walk's order decides which copy survives: for the same "id/name" key, one from a sync
    // version replaces one from history, which replaces the current block's.
    byKey_.insert_or_assign(*media->assetID + QLatin1Char('/') + media->name, *media);
  }
  void add(const std::optional<Block>& block) {
    if (block) add(block->media);
  }

  // Moves the media out of the map, so this is the last call on a gatherer.
  std::vector<WritingMedia> take() {
    std::vector<WritingMedia> result;
    result.reserve(byKey_.size());
    for (auto& [key, media] : byKey_) result.push_back(std::move(media));
    return result;
  }

private:
  std::map<QString, WritingMedia> byKey_;
};

void addEntries(MediaGatherer& gatherer, const std::vector<HistoryEntry>& entries) {
  for (const HistoryEntry& entry : entries)
    for (const ObjectChange<Block>& change : entry.blocks) {
      gatherer.add(change.before);
      gatherer.add(change.after);
    }
}

} // namespace

std::vector<WritingMedia> referencedWritingMedia(const Archive& archive) {
  MediaGatherer gatherer;
  archive.collection.blocks.forEach([&](const QString&, const Block& block) { gatherer.add(block.media); });
  archive.history.forEach([&](const QString&, const History& history) {
    addEntries(gatherer, history.undo);
    addEntries(gatherer, history.redo);
  });
  if (archive.sync) {
    archive.sync->records.forEach([&](const QString& key, const SyncRegister& syncRegister) {
      if (!key.startsWith(QLatin1String("block:"))) return;
      for (const SyncVersion& version : syncRegister.versions) {
        if (!version.value) continue;
        // A version that is not a readable block simply contributes nothing.
        if (auto block = decodeJson<Block>(version.value->toUtf8())) gatherer.add(block->media);
      }
    });
  }
  return gatherer.take();
}

Archive JsonCoding<Archive>::read(const JsonValue& v) {
  const JsonRecord r(v);
  // Values reach the fields by position, so this order must follow Archive's declaration. "sync"
  // and "activitySync" share a type: swapping them would still compile.
  return {r.required<Collection>("collection"),
          r.required<AppSession>("session"),
          r.required<Archive::Histories>("history"),
          r.optional<SyncReplica>("sync"),
          r.optional<LibraryPresentation>("presentation"),
          r.optional<ActivityLedger>("activity"),
          r.optional<SyncReplica>("activitySync")};
}

void JsonCoding<Archive>::write(JsonWriter& w, const Archive& archive) {
  w.beginOrderedObject();
  // In key order, so the writer has nothing to reorder.
  w.optionalField("activity", archive.activity);
  w.optionalField("activitySync", archive.activitySync);
  w.field("collection", archive.collection);
  w.field("history", archive.history);
  w.optionalField("presentation", archive.presentation);
  w.field("session", archive.session);
  w.optionalField("sync", archive.sync);
  w.endObject();
}

} // namespace velmora
