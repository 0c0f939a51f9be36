// Discovery's cache: the suggestion and batch records in their JSON form,
// the whole-or-nothing cache file, the disk queue's revisions, and the
// fingerprint of the library's writing.
#include "Velmora/intelligence/WorkspaceDiscoveryDisk.h"
#include "Velmora/intelligence/WorkspaceDiscoveryInput.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include "core/foundation/JsonCoding.h"
#include "core/foundation/JsonReader.h"
#include "core/foundation/JsonWriter.h"
#include "core/import/Sha256.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace velmora::testing {
namespace {

// Sixty-four characters, the length of a SHA-256 digest in hex. The records and the library digest
// take it as plain text, so it need not be the hash of anything.
const QString kContextDigest = QString(64, QLatin1Char('c'));

// Returns a new value on each call, so the round-trip check compares contents and not one object
// with itself.
Suggestion evidencedSuggestion() {
  return {ContentRef::block(QStringLiteral("b1")), QStringLiteral("Both weigh the cost of moving."),
          SuggestionEvidence{QStringLiteral("b1"), QStringLiteral("the cost of moving"), QString(64, QLatin1Char('1')),
                             kContextDigest}};
}

TEST(WorkspaceDiscoveryRecords, SuggestionJson) {
  const Suggestion plain{ContentRef::thought(QStringLiteral("T")), QStringLiteral("A reason."), std::nullopt};
  const QByteArray bytes = *encodeJson(plain);
  // QJsonObject lists its keys in sorted order, so this does not depend on the order of writing.
  // It shows that missing evidence is left out of the JSON and not written as null.
  EXPECT_EQ(QJsonDocument::fromJson(bytes).object().keys(), (QStringList{"reason", "ref"}));
  EXPECT_EQ(*decodeJson<Suggestion>(bytes), plain);
  EXPECT_EQ(*decodeJson<Suggestion>(*encodeJson(evidencedSuggestion())), evidencedSuggestion());
  // A null evidence reads as none; other members are ignored; ref and reason
  // are required.
  EXPECT_EQ(*decodeJson<Suggestion>(R"({"ref":{"thought":{"_0":"T"}},"reason":"A reason.","evidence":null,"x":1})"),
            plain);
  // Without a reason the whole record fails to decode; it does not come back with an empty one.
  EXPECT_FALSE(decodeJson<Suggestion>(R"({"ref":{"thought":{"_0":"T"}}})"));
}

TEST(WorkspaceDiscoveryRecords, TheCacheFileIsReadWholeOrNotAtAll) {
  // W2 has no results on purpose: a batch that found nothing must survive the round trip too,
  // since it still records that its input was answered.
  const WorkspaceDiscoveryBatches batches{
      {QStringLiteral("W1"), {QString(64, QLatin1Char('a')), kContextDigest, {evidencedSuggestion()}}},
      {QStringLiteral("W2"), {QString(64, QLatin1Char('b')), kContextDigest, {}}}};
  const QByteArray bytes = *WorkspaceDiscoveryFile::write(batches);
  EXPECT_EQ(WorkspaceDiscoveryFile::read(bytes), batches);
  EXPECT_EQ(*WorkspaceDiscoveryFile::write({}), QByteArray("{}"));

  QJsonObject object = QJsonDocument::fromJson(bytes).object();
  // toObject() hands back a copy, so the shortened batch has to be inserted again before the file
  // is rebuilt.
  QJsonObject second = object.value(QStringLiteral("W2")).toObject();
  second.remove(QStringLiteral("contextFingerprint"));
  object.insert(QStringLiteral("W2"), second);
  // Only W2 lacks its context fingerprint, yet the intact W1 is discarded with it. A reader that
  // skipped bad entries would return one batch here.
  EXPECT_TRUE(WorkspaceDiscoveryFile::read(QJsonDocument(object).toJson()).empty());
  EXPECT_TRUE(WorkspaceDiscoveryFile::read("not json").empty());
  // A batch with an extra member still counts.
  second = object.value(QStringLiteral("W1")).toObject();
  second.insert(QStringLiteral("later"), true);
  // Rebuilt with W1 alone. If the damaged W2 were still in the object it would empty the result,
  // and the extra member would not be what is tested.
  object = QJsonObject{{QStringLiteral("W1"), second}};
  EXPECT_EQ(WorkspaceDiscoveryFile::read(QJsonDocument(object).toJson()).size(), 1u);
}

TEST(WorkspaceDiscoveryDisk, AWriteOvertakenByANewerOneIsDropped) {
  QTemporaryDir folder;
  // The nested folder does not exist yet, so the first write also has to create it.
  WorkspaceDiscoveryDisk disk(WorkspaceDiscoveryFile::path(folder.filePath(QStringLiteral("nested"))));
  const WorkspaceDiscoveryBatches older{{QStringLiteral("W"), {QStringLiteral("old"), kContextDigest, {}}}};
  const WorkspaceDiscoveryBatches newer{{QStringLiteral("W"), {QStringLiteral("new"), kContextDigest, {}}}};
  // The later persist reaches the queue first.
  EXPECT_TRUE(disk.writeNow(newer, 2));
  // Revision 1 is below the 2 already written, so the call reports false and leaves the file
  // alone. Without that check the older batch would replace the newer one on disk.
  EXPECT_FALSE(disk.writeNow(older, 1));
  EXPECT_EQ(awaitFuture(disk.read()), newer);
  EXPECT_EQ(disk.revision(), 2);

  // Through the queue: in order, and an empty cache is "{}".
  disk.write({}, 3);
  // The write is queued, so the file may be opened only once the queue has run empty.
  Pending<void> idle = disk.idle();
  ASSERT_TRUE(runUntil([&] { return idle.isFinished(); }));
  QFile file(disk.file());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("{}"));
}

TEST(WorkspaceDiscoveryDisk, AFailedWriteKeepsTheRevisionAndAMissingFileReadsEmpty) {
  QTemporaryDir folder;
  // The folder the file should go into is a file.
  QFile blocker(folder.filePath(QStringLiteral("blocked")));
  // Opening for writing creates the file, which then occupies the name that the cache needs as a
  // folder.
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  WorkspaceDiscoveryDisk disk(WorkspaceDiscoveryFile::path(blocker.fileName()));
  EXPECT_FALSE(disk.writeNow({}, 1));
  // A failed write must not count as done, so the revision stays at its starting value of 0.
  EXPECT_EQ(disk.revision(), 0);
  EXPECT_TRUE(awaitFuture(disk.read()).empty());
}

// Thoughts "b" (two blocks) and "a" (one), in that order of insertion.
Collection digestLibrary() {
  Collection library;
  // "b" goes in before "a", so insertion order and id order differ and the digest test can tell
  // which one is used.
  addThought(library, QStringLiteral("b"), QStringLiteral("B"), 1,
             {textBlock(QStringLiteral("b1"), QStringLiteral("first")),
              textBlock(QStringLiteral("b2"), QStringLiteral("second"))});
  addThought(library, QStringLiteral("a"), QStringLiteral("A"), 1,
             {textBlock(QStringLiteral("a1"), QStringLiteral("alone"))});
  return library;
}

// Dereferences the result, which has no value when the digest is cancelled, so this helper suits
// only calls without a cancelled token.
QString digestOf(const Collection& library) {
  return *WorkspaceDiscoveryDigest::fingerprint(kContextDigest, library);
}

TEST(WorkspaceDiscoveryDigest, HashesThoughtsInIdOrderWithTheirBlocks) {
  EXPECT_EQ(digestOf(Collection()), Sha256::hexOf((kContextDigest + QStringLiteral("\n")).toUtf8()));
  // After the context digest and a line feed, each thought is its id followed by the id and text
  // of each block, all on separate lines, with a blank line between thoughts. "a" precedes "b"
  // despite the insertion order, and the titles "A" and "B" do not appear.
  const QString text = kContextDigest + QStringLiteral("\na\na1\nalone\n\nb\nb1\nfirst\nb2\nsecond");
  EXPECT_EQ(digestOf(digestLibrary()), Sha256::hexOf(text.toUtf8()));
  // A thought without blocks is its id and one line feed.
  Collection empty;
  addThought(empty, QStringLiteral("e"), QString(), 1, {});
  EXPECT_EQ(digestOf(empty), Sha256::hexOf((kContextDigest + QStringLiteral("\ne\n")).toUtf8()));
}

TEST(WorkspaceDiscoveryDigest, WhatChangesIt) {
  const QString before = digestOf(digestLibrary());
  struct Case {
    const char* name;
    std::function<void(Collection&)> change;
    bool changes;
  };
  // The digest follows what is written and what is in the Trash. Marks and titles are not part of
  // the hashed text, so changing them must not make a cached answer look outdated.
  const std::vector<Case> cases{
      {"a typed character",
       [](Collection& l) {
         // Edits a copy and sets it back under its own id, as the other rows do for thoughts.
         Block block = *l.blocks.find(QStringLiteral("a1"));
         block.text += QLatin1Char('!');
         l.blocks.set(block.id, block);
       },
       true},
      {"a bold mark",
       [](Collection& l) {
         Block block = *l.blocks.find(QStringLiteral("a1"));
         TextMark mark;
         mark.length = 3;
         mark.bold = true;
         block.marks.push_back(mark);
         l.blocks.set(block.id, block);
       },
       false},
      {"a new title",
       [](Collection& l) {
         Thought thought = *l.thoughts.find(QStringLiteral("a"));
         thought.title = QStringLiteral("Renamed");
         l.thoughts.set(thought.id, thought);
       },
       false},
      {"a thought moved to the Trash",
       [](Collection& l) {
         Thought thought = *l.thoughts.find(QStringLiteral("a"));
         thought.trashed = Timestamp{9};
         l.thoughts.set(thought.id, thought);
       },
       true},
      {"a block moved to the Trash", [](Collection& l) { l.trashBlocks.set(QStringLiteral("b2"), Timestamp{9}); },
       true},
  };
  for (const Case& c : cases) {
    Collection library = digestLibrary();
    c.change(library);
    EXPECT_EQ(digestOf(library) != before, c.changes) << c.name;
  }
  // A trashed thought's writing never enters it.
  Collection trashed = digestLibrary();
  // The thought is added live and trashed afterwards. The digest must then equal that of a library
  // which never had it, id included.
  addThought(trashed, QStringLiteral("c"), QString(), 1, {textBlock(QStringLiteral("c1"), QStringLiteral("x"))});
  Thought thought = *trashed.thoughts.find(QStringLiteral("c"));
  thought.trashed = Timestamp{9};
  trashed.thoughts.set(thought.id, thought);
  EXPECT_EQ(digestOf(trashed), before);

  CancelToken cancelled;
  cancelled.cancel();
  // Cancelled before it starts, the digest yields no value at all, so a partial hash cannot be
  // mistaken for a real one.
  EXPECT_FALSE(WorkspaceDiscoveryDigest::fingerprint(kContextDigest, digestLibrary(), cancelled));
}

} // namespace
} // namespace velmora::testing
