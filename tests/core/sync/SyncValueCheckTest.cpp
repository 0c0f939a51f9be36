#include "core/sync/SyncValueCheck.h"
#include "core/model/Block.h"
#include "core/model/Connection.h"
#include "core/model/Thought.h"
#include "core/model/Workspace.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueRecords.h"
#include "core/sync/SyncValueText.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::SyncProjection;

namespace {

bool accepted(const QString& key, const QString& value) {
  return validate(key, value).has_value();
}

QString blockText(const char* id, std::int64_t indent, std::optional<WritingMedia> media = std::nullopt) {
  Block block = Block::make(QString::fromUtf8(id), BlockKind::paragraph, QStringLiteral("x"));
  block.indent = indent;
  block.media = std::move(media);
  return encode(block).value();
}

QString placementText(std::vector<std::int64_t> digits, const char* thought = "T1") {
  return encode(SyncPlacement{QString::fromUtf8(thought), SyncPosition{std::move(digits)}}).value();
}

TEST(SyncValueCheck, RecordRules) {
  Thought t1;
  t1.id = QStringLiteral("T1");
  Thought t1WithBlock = t1;
  t1WithBlock.blocks = {QStringLiteral("B1")};
  WritingMedia ftp;
  ftp.remoteURL = QStringLiteral("ftp://example.org/a.png");
  ftp.name = QStringLiteral("a.png");
  Workspace saved;
  saved.id = QStringLiteral("W1");
  saved.saved = true;
  Workspace unsaved = saved;
  unsaved.saved = false;
  Workspace withCard = saved;
  withCard.cards = {Card{ContentRef::thought(QStringLiteral("T7"))}};
  Workspace withExcluded = saved;
  withExcluded.excluded = {ContentRef::block(QStringLiteral("B3"))};
  const SyncCard card{QStringLiteral("W1"), Card{ContentRef::thought(QStringLiteral("T7")), 1, 2}};
  SyncCard blockCard = card;
  blockCard.card.ref = ContentRef::block(QStringLiteral("T7"));
  const SyncMembership membership{QStringLiteral("W1"), ContentRef::block(QStringLiteral("B3"))};
  const Connection loop{ContentRef::thought(QStringLiteral("T1")), ContentRef::thought(QStringLiteral("T1"))};
  const Connection mixed{ContentRef::thought(QStringLiteral("T1")), ContentRef::block(QStringLiteral("T1"))};

  struct Case {
    QString key;
    QString value;
    bool ok;
  };
  const Case cases[] = {
      {QStringLiteral("thought:T1"), encode(t1).value(), true},
      {QStringLiteral("thought:T2"), encode(t1).value(), false},
      {QStringLiteral("thought:T1"), encode(t1WithBlock).value(), false},
      {QStringLiteral("block:B1"), blockText("B1", 100), true},
      {QStringLiteral("block:B1"), blockText("B1", 101), false},
      {QStringLiteral("block:B1"), blockText("B1", -1), false},
      {QStringLiteral("block:B2"), blockText("B1", 0), false},
      {QStringLiteral("block:B1"), blockText("B1", 0, ftp), false},
      {QStringLiteral("task:B3"), encode(SyncTask{QStringLiteral("B3"), true, std::nullopt}).value(), true},
      {QStringLiteral("task:B4"), encode(SyncTask{QStringLiteral("B3"), true, std::nullopt}).value(), false},
      {QStringLiteral("placement:B1"), placementText({}), false},
      {QStringLiteral("placement:B1"), placementText({0}), false},
      {QStringLiteral("placement:B1"), placementText({5, 0}), false},
      {QStringLiteral("placement:B1"), placementText({0, 1}), true},
      {QStringLiteral("placement:B1"), placementText({65535}), true},
      {QStringLiteral("placement:B1"), placementText({65536}), false},
      {QStringLiteral("placement:B1"), placementText({-1}), false},
      {QStringLiteral("placement:B1"), placementText(std::vector<std::int64_t>(1024, 7)), true},
      {QStringLiteral("placement:B1"), placementText(std::vector<std::int64_t>(1025, 7)), false},
      {QStringLiteral("placement:B1"), placementText({5}, ""), false},
      {QStringLiteral("placement:B1"), placementText({5}, "Anywhere"), true},
      {QStringLiteral("trash:B1"), QStringLiteral("12.5"), true},
      {QStringLiteral("trash:B1"), QStringLiteral("\"12.5\""), false},
      {QStringLiteral("trash"), QStringLiteral("12.5"), true},
      {QStringLiteral("workspace:W1"), encode(saved).value(), true},
      {QStringLiteral("workspace:W1"), encode(unsaved).value(), false},
      {QStringLiteral("workspace:W1"), encode(withCard).value(), false},
      {QStringLiteral("workspace:W1"), encode(withExcluded).value(), false},
      {QStringLiteral("card:W1:t:T7"), encode(card).value(), true},
      {QStringLiteral("card:W1:t:T7"), encode(blockCard).value(), false},
      {QStringLiteral("excluded:W1:b:B3"), encode(membership).value(), true},
      {QStringLiteral("excluded:Z:W1:b:B3"), encode(membership).value(), true},
      {QStringLiteral("declined:W1:b:B4"), encode(membership).value(), false},
      {QStringLiteral("connection:t:T1|t:T1"), encode(loop).value(), false},
      {QStringLiteral("connection:b:T1|t:T1"), encode(mixed).value(), true},
      {QStringLiteral("connection:x"), encode(mixed).value(), false},
      {QStringLiteral("note:x"), QStringLiteral("{}"), false},
      // The activity replica checks these with its own rules.
      {QStringLiteral("activity:E1"), QStringLiteral(R"({"id":"E1"})"), false},
      {QStringLiteral("block:B1"), QStringLiteral("{not json"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(accepted(c.key, c.value), c.ok) << c.key.toStdString() << " " << c.value.left(80).toStdString();
}

TEST(SyncValueCheck, SizeLimitCountsUtf8Bytes) {
  // A block whose text brings the value to exactly the limit, then one byte over.
  const QString shell = blockText("B1", 0);
  const qsizetype room = kMaxSyncValueBytes - (shell.toUtf8().size() - 1);
  auto withText = [](const QString& text) {
    Block block = Block::make(QStringLiteral("B1"), BlockKind::paragraph, text);
    return encode(block).value();
  };
  const QString exact = withText(QString(room, u'a'));
  ASSERT_EQ(exact.toUtf8().size(), kMaxSyncValueBytes);
  EXPECT_TRUE(accepted(QStringLiteral("block:B1"), exact));
  EXPECT_FALSE(accepted(QStringLiteral("block:B1"), withText(QString(room + 1, u'a'))));
  // "é" is two bytes: half as many characters reach the same size.
  const QString accented = withText(QString(room / 2, QChar(0xE9)) + QString(room % 2, u'a'));
  ASSERT_EQ(accented.toUtf8().size(), kMaxSyncValueBytes);
  EXPECT_TRUE(accepted(QStringLiteral("block:B1"), accented));
  EXPECT_FALSE(
      accepted(QStringLiteral("block:B1"), withText(QString(room / 2 + 1, QChar(0xE9)) + QString(room % 2, u'a'))));

  // Three- and four-byte characters (one and two UTF-16 units each): the
  // text is far shorter in units than in bytes.
  for (const QString& character : {QString(QChar(0x20AC)), QString::fromUtf8("\xF0\x9F\x98\x80")}) {
    const qsizetype width = character.toUtf8().size();
    const QString fill = character.repeated(room / width) + QString(room % width, u'a');
    ASSERT_EQ(withText(fill).toUtf8().size(), kMaxSyncValueBytes);
    EXPECT_TRUE(accepted(QStringLiteral("block:B1"), withText(fill))) << width;
    EXPECT_FALSE(accepted(QStringLiteral("block:B1"), withText(fill + u'a'))) << width;
  }

  const auto error = validate(QStringLiteral("block:B1"), withText(QString(room + 1, u'a')));
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error(), SyncDataError::invalidRecord(QStringLiteral("block:B1")));
}

} // namespace
