/*
 * Exercises the archive as one JSON document, its equality, and the search for the stored media it
 * refers to. The helpers build small blocks, history entries and sync replicas; archiveWithMedia
 * puts them together into an archive with its optional parts filled, and document cuts that
 * archive's JSON down to chosen keys. The media tests place a different asset letter in each
 * source, so the keys that come back tell which sources were searched.
 */
#include "core/storage/Archive.h"
#include "core/foundation/JsonCoding.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

using namespace velmora;

namespace {

// One character repeated 64 times, so a single letter is enough to tell assets apart.
QString assetID(char digit) {
  return QString(64, QLatin1Char(digit));
}

// Media with an asset id and no remote address, the opposite of the remote media built further
// down.
WritingMedia stored(char digit, const QString& name) {
  return {assetID(digit), std::nullopt, name, QStringLiteral("image/png")};
}

Block mediaBlock(const QString& id, std::optional<WritingMedia> media) {
  Block block = Block::make(id, BlockKind::image, QString());
  block.media = std::move(media);
  return block;
}

// Either side may be absent. The change is filed under "B" whatever id the blocks themselves
// carry.
HistoryEntry blockChange(std::optional<Block> before, std::optional<Block> after) {
  HistoryEntry entry;
  entry.label = QStringLiteral("Edit");
  entry.blocks.push_back({QStringLiteral("B"), std::move(before), std::move(after)});
  return entry;
}

SyncReplica replicaWithBlockVersions(const QString& key, std::vector<std::optional<QString>> values) {
  SyncReplica replica =
      SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("acct")}, QStringLiteral("peer"));
  SyncRegister syncRegister;
  int counter = 0;
  // Each value gets a peer of its own, the first "p1:1" with {p1: 1} and the second "p2:1" with
  // {p2: 1}, so no version covers another and they stand side by side. An absent value still makes
  // a version.
  for (auto& value : values) {
    ++counter;
    syncRegister.versions.push_back(
        {QStringLiteral("p%1:1").arg(counter), {{QStringLiteral("p%1").arg(counter), 1}}, std::move(value)});
  }
  replica.records.set(key, syncRegister);
  return replica;
}

QString blockText(const Block& block) {
  // The block has to be encodable, because the result is used without a check.
  return QString::fromUtf8(*encodeJson(block));
}

// The JSON of a document assembled from the encoded parts of an archive.
QByteArray document(const Archive& archive, std::initializer_list<const char*> keys, const char* extra = "") {
  const QJsonObject full = QJsonDocument::fromJson(*encodeJson(archive)).object();
  QJsonObject chosen;
  // A key the full object lacks yields an undefined value, and inserting that leaves the key out
  // of the chosen object.
  for (const char* key : keys) chosen.insert(QLatin1String(key), full.value(QLatin1String(key)));
  QByteArray json = QJsonDocument(chosen).toJson(QJsonDocument::Compact);
  // The extra text goes in just before the closing brace, after a comma, which allows values the
  // encoder would not write, such as nulls or a wrong type. At least one key must have been
  // chosen, or the object would start with the comma.
  if (*extra) json.insert(json.size() - 1, QByteArray(",") + extra);
  return json;
}

// Fills the four optional parts (sync, presentation, activity and activitySync) besides the three
// core ones, so tests can remove or alter any of them and see the difference.
Archive archiveWithMedia() {
  Archive archive;
  archive.collection.blocks.set(QStringLiteral("B"),
                                mediaBlock(QStringLiteral("B"), stored('a', QStringLiteral("a.png"))));
  archive.session.onCanvas = true;
  History history;
  history.undo.push_back(
      blockChange(std::nullopt, Block::make(QStringLiteral("B"), BlockKind::paragraph, QStringLiteral("x"))));
  archive.history.set(QStringLiteral("library"), history);
  archive.sync = replicaWithBlockVersions(QStringLiteral("block:B"), {QStringLiteral("{}")});
  archive.presentation = LibraryPresentation{};
  archive.activity = ActivityLedger{ActivityPolicy::fresh({100}, true), 3, {}};
  archive.activitySync = SyncReplica::make({QStringLiteral("s"), QStringLiteral("a")}, QStringLiteral("peer"));
  return archive;
}

TEST(ArchiveJson, WritesSortedKeysAndReadsBackEqual) {
  const Archive archive = archiveWithMedia();
  const auto json = encodeJson(archive);
  ASSERT_TRUE(json);
  // QJsonObject lists its keys in sorted order, so this compares which keys were written.
  EXPECT_EQ(QJsonDocument::fromJson(*json).object().keys(),
            (QStringList{"activity", "activitySync", "collection", "history", "presentation", "session", "sync"}));
  EXPECT_EQ(decodeJson<Archive>(*json), archive);

  const Archive bare;
  const auto bareJson = encodeJson(bare);
  ASSERT_TRUE(bareJson);
  // An empty history is still written, because reading requires the key; the absent optional parts
  // leave no key at all.
  EXPECT_TRUE(bareJson->contains(R"("history":{})"));
  EXPECT_EQ(QJsonDocument::fromJson(*bareJson).object().keys(), (QStringList{"collection", "history", "session"}));
}

TEST(ArchiveJson, RequiresTheThreeCoreKeysAndReadsOptionalsLeniently) {
  const Archive archive = archiveWithMedia();
  struct Case {
    const char* name;
    QByteArray json;
    bool readable;
  };
  // The readable cases hold no optional part with a real value: it is missing, null or unknown. An
  // optional part that is present but cannot be read fails the whole archive and is not dropped
  // quietly.
  const Case cases[] = {
      {"core keys only", document(archive, {"collection", "session", "history"}), true},
      {"nulls and unknown keys",
       document(archive, {"collection", "session", "history"},
                R"("sync":null,"presentation":null,"activity":null,"activitySync":null,"future":[1])"),
       true},
      {"no history", document(archive, {"collection", "session", "sync", "presentation", "activity", "activitySync"}),
       false},
      {"no session", document(archive, {"collection", "history"}), false},
      {"no collection", document(archive, {"session", "history"}), false},
      {"history of the wrong type", document(archive, {"collection", "session"}, R"("history":[])"), false},
      {"unreadable nested record",
       document(archive, {"collection", "session", "history"}, R"("presentation":{"reading":{}})"), false},
  };
  for (const Case& c : cases) {
    const auto read = decodeJson<Archive>(c.json);
    EXPECT_EQ(read.has_value(), c.readable) << c.name;
    // An unreadable case has nothing more to compare, and the lines below look into the value.
    if (!read) continue;
    EXPECT_EQ(read->collection, archive.collection) << c.name;
    // Missing and null both have to read as absent.
    EXPECT_FALSE(read->sync || read->presentation || read->activity || read->activitySync) << c.name;
  }

  const auto withNullSync =
      decodeJson<Archive>(document(archive, {"collection", "session", "history"}, R"("sync":null)"));
  ASSERT_TRUE(withNullSync);
  // A null that was read is not written back: the key disappears on the next encoding.
  EXPECT_FALSE(encodeJson(*withNullSync)->contains("\"sync\""));
}

TEST(ArchiveEquality, EveryFieldCountsAndMapsCompareByContent) {
  const Archive base = archiveWithMedia();

  Archive presentation = base;
  // The presentation exists in the base archive, so it can be changed in place; the inequality
  // must come from this one added entry.
  presentation.presentation->visitedCanvases.insert(QStringLiteral("W"));
  EXPECT_NE(presentation, base);

  Archive redo = base;
  // The history is copied out, changed and set again under its key, which leaves the base
  // archive's own history as it was.
  History changed = *redo.history.find(QStringLiteral("library"));
  changed.redo.push_back(blockChange(std::nullopt, std::nullopt));
  redo.history.set(QStringLiteral("library"), changed);
  EXPECT_NE(redo, base);

  Archive absent = base;
  // An absent part has to differ from a present one, not only from one with other content.
  absent.activitySync.reset();
  EXPECT_NE(absent, base);

  // The same content reached by another sequence of edits.
  Archive rebuilt = base;
  // 200 extra blocks go in and out again, so the map has grown and shrunk on its way to the same
  // content. Neither equality nor the JSON may depend on that path.
  for (int i = 0; i < 200; ++i)
    rebuilt.collection.blocks.set(QStringLiteral("X%1").arg(i),
                                  Block::make(QStringLiteral("X%1").arg(i), BlockKind::paragraph, {}));
  for (int i = 0; i < 200; ++i) rebuilt.collection.blocks.remove(QStringLiteral("X%1").arg(i));
  EXPECT_EQ(rebuilt, base);
  EXPECT_EQ(decodeJson<Archive>(*encodeJson(rebuilt)), base);
}

std::vector<QString> mediaKeys(const Archive& archive) {
  std::vector<QString> keys;
  // Every medium returned must have an asset id, since it is read without a check. Repeats are
  // kept, so an attachment gathered twice would show up as two equal keys.
  for (const WritingMedia& media : referencedWritingMedia(archive)) keys.push_back(*media.assetID + '/' + media.name);
  // Sorting keeps the comparison independent of the order in which media are gathered.
  std::sort(keys.begin(), keys.end());
  return keys;
}

QString mediaKey(char digit, const char* name) {
  return assetID(digit) + '/' + QLatin1String(name);
}

TEST(ArchiveReferencedMedia, GathersBlocksHistoriesAndBlockSyncVersionsOnce) {
  Archive archive;
  archive.collection.blocks.set(QStringLiteral("B1"),
                                mediaBlock(QStringLiteral("B1"), stored('a', QStringLiteral("a.png"))));
  // The same asset under another name counts as a second attachment, so both names are expected.
  archive.collection.blocks.set(QStringLiteral("B2"),
                                mediaBlock(QStringLiteral("B2"), stored('a', QStringLiteral("other.png"))));
  // Remote media has an address but no asset id, so there is nothing stored to refer to and it
  // must be left out.
  WritingMedia remote{std::nullopt, QStringLiteral("https://example.com/x.png"), QStringLiteral("x.png"), QString()};
  archive.collection.blocks.set(QStringLiteral("B3"), mediaBlock(QStringLiteral("B3"), remote));
  WritingMedia invalid = stored('c', QStringLiteral("bad.png"));
  // The asset id alone is not enough: a negative byte count makes the medium invalid, and asset c
  // must not appear.
  invalid.byteCount = -1;
  archive.collection.blocks.set(QStringLiteral("B4"), mediaBlock(QStringLiteral("B4"), invalid));
  archive.collection.blocks.set(QStringLiteral("B5"), mediaBlock(QStringLiteral("B5"), std::nullopt));

  History history;
  // The same attachment as a current block, on the "before" side.
  history.undo.push_back(
      blockChange(mediaBlock(QStringLiteral("B1"), stored('a', QStringLiteral("a.png"))), std::nullopt));
  // Asset b occurs only on the "after" side of a redo step, so both stacks and both sides have to
  // be searched.
  history.redo.push_back(
      blockChange(std::nullopt, mediaBlock(QStringLiteral("R"), stored('b', QStringLiteral("redo.png")))));
  archive.history.set(QStringLiteral("t:T"), history);

  // No current block has the id GONE, so asset d is found only through the sync versions. The
  // three values after it (no JSON, an incomplete block and an absent one) are passed over without
  // losing the first.
  archive.sync = replicaWithBlockVersions(
      QStringLiteral("block:GONE"),
      {blockText(mediaBlock(QStringLiteral("GONE"), stored('d', QStringLiteral("synced.png")))),
       QStringLiteral("not json"), QStringLiteral(R"({"id":"x"})"), std::nullopt});
  // The value is a readable block with media, but the key does not begin with "block:", so asset e
  // must not be gathered.
  archive.sync->records.set(
      QStringLiteral("thought:T"),
      {{{QStringLiteral("p:1"),
         {{QStringLiteral("p"), 1}},
         blockText(mediaBlock(QStringLiteral("T"), stored('e', QStringLiteral("thought.png"))))}}});
  // The key and the value would both qualify in the sync replica; asset f stays out because the
  // activity replica is not a source.
  archive.activitySync = replicaWithBlockVersions(
      QStringLiteral("block:A"),
      {blockText(mediaBlock(QStringLiteral("A"), stored('f', QStringLiteral("activity.png"))))});

  // Four remain: a.png once although both a block and an undo step hold it, other.png, the redo
  // step's asset and the synced one.
  EXPECT_EQ(mediaKeys(archive), (std::vector<QString>{mediaKey('a', "a.png"), mediaKey('a', "other.png"),
                                                      mediaKey('b', "redo.png"), mediaKey('d', "synced.png")}));
}

TEST(ArchiveReferencedMedia, LaterSourcesWinForTheSameAssetAndName) {
  Archive archive;
  WritingMedia current = stored('a', QStringLiteral("a.png"));
  archive.collection.blocks.set(QStringLiteral("B"), mediaBlock(QStringLiteral("B"), current));
  WritingMedia synced = current;
  // Only the byte count differs, so asset id and name still match and the two count as one
  // attachment.
  synced.byteCount = 42;
  archive.sync =
      replicaWithBlockVersions(QStringLiteral("block:B"), {blockText(mediaBlock(QStringLiteral("B"), synced))});
  const auto media = referencedWritingMedia(archive);
  ASSERT_EQ(media.size(), 1u);
  // The sync version is taken after the current block and replaces it, so the byte count is 42.
  EXPECT_EQ(media.front(), synced);
}

} // namespace
