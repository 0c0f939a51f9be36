#include "core/storage/Archive.h"

#include "core/foundation/PersistentMapJson.h"

#include <map>

namespace velmora {

namespace {

// Later additions under the same asset id and name replace earlier ones.
class MediaGatherer {
public:
  void add(const std::optional<WritingMedia>& media) {
    if (!media || !media->assetID || !media->isValid()) return;
    byKey_.insert_or_assign(*media->assetID + QLatin1Char('/') + media->name, *media);
  }
  void add(const std::optional<Block>& block) {
    if (block) add(block->media);
  }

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
  return {v.required<Collection>("collection"),
          v.required<AppSession>("session"),
          v.required<Archive::Histories>("history"),
          v.optional<SyncReplica>("sync"),
          v.optional<LibraryPresentation>("presentation"),
          v.optional<ActivityLedger>("activity"),
          v.optional<SyncReplica>("activitySync")};
}

void JsonCoding<Archive>::write(JsonWriter& w, const Archive& archive) {
  w.beginObject();
  w.field("collection", archive.collection);
  w.field("session", archive.session);
  w.field("history", archive.history);
  w.optionalField("sync", archive.sync);
  w.optionalField("presentation", archive.presentation);
  w.optionalField("activity", archive.activity);
  w.optionalField("activitySync", archive.activitySync);
  w.endObject();
}

} // namespace velmora
