// Every value the projection makes is one that receivers accept: one refused
// value stops sync on every device, since receiving is all or nothing.
#include "bench/support/LibraryGenerator.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueCheck.h"
#include "core/sync/SyncValueRecords.h"
#include "tests/core/sync/SyncLibraryFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::SyncProjection;
using namespace velmora::synctest;

namespace {

// Counts every refusal but prints the first five, cut short, so a broken projection of a large
// library stays readable. ADD_FAILURE does not stop the walk, and the final count covers the rest.
void expectAllAccepted(const SyncTexts& texts) {
  int refused = 0;
  texts.forEach([&](const QString& key, const QString& value) {
    // The value is checked only under a valid key, since && stops at the first false.
    const bool ok = isValidKey(key) && validate(key, value).has_value();
    if (!ok && ++refused <= 5)
      ADD_FAILURE() << "refused: " << key.left(60).toStdString() << " = " << value.left(120).toStdString();
  });
  EXPECT_EQ(refused, 0);
}

// Adds up the UTF-8 size of the placement values; the keys are not counted.
std::int64_t placementBytes(const SyncTexts& texts) {
  std::int64_t bytes = 0;
  texts.forEach([&](const QString& key, const QString& value) {
    if (key.startsWith(QLatin1StringView("placement:"))) bytes += value.toUtf8().size();
  });
  return bytes;
}

TEST(SyncProjectionSafety, BlocksAreMadeAcceptableOrStayHome) {
  Collection library = libraryOf({{"T1", ids({"Deep", "Negative", "Media", "Huge"})}});
  Block deep = *library.blocks.find(QStringLiteral("Deep"));
  deep.indent = 500; // block moves can leave one like this
  add(library, deep);
  Block negative = *library.blocks.find(QStringLiteral("Negative"));
  negative.indent = -3;
  add(library, negative);
  Block media = *library.blocks.find(QStringLiteral("Media"));
  media.kind = BlockKind::image;
  media.media = WritingMedia{std::nullopt, QStringLiteral("ftp://example.org/a.png"), QStringLiteral("a.png"),
                             QStringLiteral("image/png")};
  add(library, media);
  Block huge = *library.blocks.find(QStringLiteral("Huge"));
  // The text alone fills the limit, so with the rest of the record around it the encoded value
  // must be over.
  huge.text = QString(kMaxSyncValueBytes, u'x');
  add(library, huge);

  const SyncTexts texts = entities(library, {}).value();
  expectAllAccepted(texts);
  // Indents are brought into range instead of the block being held back: 500 becomes 100 and -3
  // becomes 0.
  EXPECT_EQ(decode<Block>(*texts.find(blockKey(u"Deep"))).value().indent, 100);
  EXPECT_EQ(decode<Block>(*texts.find(blockKey(u"Negative"))).value().indent, 0);
  const Block sentMedia = decode<Block>(*texts.find(blockKey(u"Media"))).value();
  // The media with the ftp address is left out while the block still travels as an image, so a
  // receiver must cope with an image block that has no media.
  EXPECT_FALSE(sentMedia.media);
  EXPECT_EQ(sentMedia.kind, BlockKind::image);
  // Too large to send: the block stays on this device, its place still travels.
  EXPECT_FALSE(texts.contains(blockKey(u"Huge")));
  EXPECT_TRUE(texts.contains(placementKey(u"Huge")));
}

TEST(SyncProjectionSafety, HostileLibrary) {
  Collection library = libraryOf({{"T1", ids({"A", "B"})}, {"", ids({"C"})}});
  // Ids that make no valid key: empty, and longer than 512 characters.
  const QString longID(600, u'L');
  // The thought has a valid id and its one block does not, so the key check has to work block by
  // block.
  add(library, thought("Tlong", {longID}));
  add(library, Block::make(longID, BlockKind::paragraph, QStringLiteral("long")));
  add(library, Block::make(QString(), BlockKind::todo, QStringLiteral("no id")));
  library.trashBlocks.set(QString(), Timestamp{3});
  // Records held under another id than their own.
  Block misfiled = Block::make(QStringLiteral("Real"), BlockKind::paragraph, QStringLiteral("misfiled"));
  // The map key and the record's own id differ. The expectations below want the value to carry the
  // id it is held under, Filed and not Real, and likewise for the thought and the workspace.
  library.blocks.set(QStringLiteral("Filed"), misfiled);
  library.thoughts.set(QStringLiteral("Tfiled"), thought("Treal", ids({"Filed"})));
  Workspace workspace;
  workspace.id = QStringLiteral("Wreal");
  workspace.saved = true;
  // Two cards with one ref share the key card:Wfiled:t:T1, so one value can remain. The test
  // expects the later card, the one with x = 5.
  workspace.cards = {Card{ContentRef::thought(QStringLiteral("T1"))},
                     Card{ContentRef::thought(QStringLiteral("T1")), 5, 5}};
  library.workspaces.set(QStringLiteral("Wfiled"), workspace);
  // A thought too large to send, whose blocks still travel.
  Thought wordy = thought("Twordy", ids({"W"}));
  wordy.title = QString(kMaxSyncValueBytes, u'w');
  add(library, wordy);
  add(library, paragraph("W"));
  // Unlisted blocks with a garbled earlier placement and a location without a thought.
  add(library, paragraph("Garbled"));
  add(library, paragraph("Nowhere"));
  library.blockLocations->set(QStringLiteral("Nowhere"), BlockLocation{QString(), 3});
  SyncTexts previous;
  // Both earlier texts are well-formed JSON but no usable placement: a position made of the single
  // digit 0, and an array in place of a record. Neither may be carried over into the new map.
  previous.set(placementKey(u"Garbled"), QStringLiteral(R"({"position":{"digits":[0]},"thoughtID":"T1"})"));
  previous.set(placementKey(u"Nowhere"), QStringLiteral("[]"));

  const SyncTexts texts = entities(library, previous).value();
  expectAllAccepted(texts);
  EXPECT_FALSE(texts.contains(thoughtKey(u"Twordy")));
  EXPECT_TRUE(texts.contains(placementKey(u"W")));
  EXPECT_EQ(decode<Block>(*texts.find(blockKey(u"Filed"))).value().id, QStringLiteral("Filed"));
  EXPECT_EQ(decode<Thought>(*texts.find(thoughtKey(u"Tfiled"))).value().id, QStringLiteral("Tfiled"));
  EXPECT_EQ(decode<Workspace>(*texts.find(workspaceKey(u"Wfiled"))).value().id, QStringLiteral("Wfiled"));
  EXPECT_EQ(decode<SyncCard>(*texts.find(QStringLiteral("card:Wfiled:t:T1"))).value().card.x, 5);
  EXPECT_FALSE(texts.contains(placementKey(u"Garbled")));
  EXPECT_FALSE(texts.contains(placementKey(u"Nowhere")));
}

TEST(SyncProjectionSafety, GeneratedLibrary) {
  const Collection library =
      generateLibrary({.thoughts = 300, .blocks = 3000, .workspaces = 6, .cardsPerWorkspace = 10});
  const SyncTexts first = entities(library, {}).value();
  expectAllAccepted(first);
  // Projected again over itself nothing moves.
  EXPECT_EQ(entities(library, first).value(), first);
}

TEST(SyncProjectionSafety, APastedPageOfManyBlocksGetsShortPositions) {
  std::vector<QString> blocks;
  for (int i = 0; i < 16400; ++i) blocks.push_back(QStringLiteral("B%1").arg(i));
  Collection library;
  add(library, thought("T1", blocks));
  for (const QString& id : blocks) add(library, Block::make(id, BlockKind::paragraph, QString()));
  const SyncTexts texts = entities(library, {}).value();
  expectAllAccepted(texts);
  // Starts as an empty position, so the first comparison also shows that block B0 sorts after it.
  // Later rounds demand strictly rising positions in list order.
  SyncPosition last;
  for (const QString& id : blocks) {
    const SyncPosition position = decode<SyncPlacement>(*texts.find(placementKey(id))).value().position;
    ASSERT_EQ(position.digits.size(), 1u) << id.toStdString();
    ASSERT_LT(last, position);
    last = position;
  }
  // Linear in the number of blocks: well under a hundred bytes each.
  EXPECT_LT(placementBytes(texts), 16400 * 100);

  // Pasted between two neighbours: the run fits between them, still short.
  std::vector<QString> between{blocks.front()};
  for (int i = 0; i < 5000; ++i) between.push_back(QStringLiteral("N%1").arg(i));
  between.push_back(blocks[1]);
  // Holds the thought but no block records: the placements looked up below come from the thought's
  // list alone.
  Collection pasted;
  add(pasted, thought("T1", between));
  const SyncTexts after = entities(pasted, texts).value();
  expectAllAccepted(after);
  // The two old neighbours keep their exact texts, so a paste does not cause changes to blocks
  // that did not move.
  EXPECT_EQ(*after.find(placementKey(blocks.front())), *texts.find(placementKey(blocks.front())));
  EXPECT_EQ(*after.find(placementKey(blocks[1])), *texts.find(placementKey(blocks[1])));
  for (int i = 0; i < 5000; ++i)
    ASSERT_LE(
        decode<SyncPlacement>(*after.find(placementKey(QStringLiteral("N%1").arg(i)))).value().position.digits.size(),
        2u);
}

TEST(SyncProjectionSafety, PositionsThatWouldOutgrowTheLimitArePlacedAfresh) {
  // Two neighbours so close that nothing of at most 1,024 digits fits between.
  std::vector<std::int64_t> close(1024, 0);
  // Makes the digits 5, then 1,022 zeros, then 1. A is just 5, the beginning of B, and so sorts
  // directly before it.
  close.front() = 5;
  close.back() = 1;
  SyncTexts previous;
  previous.set(placementKey(u"A"), encode(SyncPlacement{QStringLiteral("T1"), SyncPosition{{5}}}).value());
  previous.set(placementKey(u"B"), encode(SyncPlacement{QStringLiteral("T1"), SyncPosition{close}}).value());
  const SyncTexts texts = entities(libraryOf({{"T1", ids({"A", "N", "B"})}}), previous).value();
  expectAllAccepted(texts);
  std::vector<SyncPosition> order;
  for (const char* id : {"A", "N", "B"})
    order.push_back(decode<SyncPlacement>(*texts.find(placementKey(QString::fromUtf8(id)))).value().position);
  // Asks for the order alone. A and B may get other positions than before, since keeping both
  // would leave N no room.
  EXPECT_TRUE(order[0] < order[1] && order[1] < order[2]);
}

} // namespace
