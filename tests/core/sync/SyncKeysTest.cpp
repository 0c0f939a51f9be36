/*
 * Pins the spelling of the projection's keys: a kind, a colon, then ids or content references. The
 * tests cover which strings count as keys, how the kind is read back, and what the composing
 * functions return. Stored maps are looked up by these exact strings, so a changed spelling would
 * make existing entries unreachable.
 */
#include "core/sync/SyncKeys.h"
#include "core/model/Connection.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::SyncProjection;

namespace {

// `count` user-perceived characters, each an "e" with a combining acute:
// twice as many UTF-16 units.
QString combiningPairs(qsizetype count) {
  QString text;
  for (qsizetype i = 0; i < count; ++i) text += QStringLiteral("e\u0301");
  return text;
}

TEST(SyncKeys, Validity) {
  struct Case {
    QString key;
    bool valid;
  };
  // The prefix takes 6 of the 512 characters a key may have, so the limit cases append 506 or 507.
  // With combining pairs, 506 characters are 1012 UTF-16 units and the key is still valid: length
  // counts what a reader sees, not units.
  const QString block = QStringLiteral("block:");
  const Case cases[] = {
      {QStringLiteral("thought:"), false},
      {QStringLiteral("thought:x"), true},
      {QStringLiteral("Block:x"), false},
      {QStringLiteral("block"), false},
      {QStringLiteral("note:x"), false},
      {QStringLiteral(""), false},
      {QStringLiteral("activity-reset:history"), true},
      {QStringLiteral("activity:E1"), true},
      {QStringLiteral("card:W1"), true}, // the rest of the key is the value check's business
      {QStringLiteral("connection:b:B3|t:T7"), true},
      {block + combiningPairs(512 - block.size()), true},
      {block + combiningPairs(513 - block.size()), false},
      {block + QString(512 - block.size(), u'x'), true},
      {block + QString(513 - block.size(), u'x'), false},
  };
  // The key is cut to 40 units to keep a failure message readable for the long cases.
  for (const Case& c : cases) EXPECT_EQ(isValidKey(c.key), c.valid) << c.key.left(40).toStdString();
  for (const char* prefix : {"activity:", "activity-reset:", "thought:", "block:", "task:", "placement:", "trash:",
                             "workspace:", "card:", "excluded:", "declined:", "connection:"}) {
    // A bare prefix is refused for every kind, while a single character after it is enough.
    EXPECT_FALSE(isValidKey(QString::fromUtf8(prefix))) << prefix;
    EXPECT_TRUE(isValidKey(QString::fromUtf8(prefix) + u'1')) << prefix;
  }
}

TEST(SyncKeys, ReviewAndKinds) {
  EXPECT_TRUE(needsReview(u"block:B1"));
  EXPECT_FALSE(needsReview(u"task:B1"));
  EXPECT_FALSE(needsReview(u"placement:B1"));
  EXPECT_EQ(kindOf(u"card:W1:t:T7"), QStringLiteral("card"));
  // The kind runs to the first colon, so this must not come out as the shorter "activity". Without
  // a colon, the whole string is the kind.
  EXPECT_EQ(kindOf(u"activity-reset:history"), QStringLiteral("activity-reset"));
  EXPECT_EQ(kindOf(u"trash"), QStringLiteral("trash"));
}

TEST(SyncKeys, Composition) {
  EXPECT_EQ(cardKey(u"W1", ContentRef::thought(QStringLiteral("T7"))), QStringLiteral("card:W1:t:T7"));
  EXPECT_EQ(excludedKey(u"W1", ContentRef::block(QStringLiteral("B3"))), QStringLiteral("excluded:W1:b:B3"));
  EXPECT_EQ(declinedKey(u"W1", ContentRef::block(QStringLiteral("B3"))), QStringLiteral("declined:W1:b:B3"));
  // The ends are passed thought first, yet the block comes first in the key: idBetween puts them
  // in a fixed order, so both directions share one key.
  EXPECT_EQ(connectionKey(Connection::idBetween(ContentRef::thought(QStringLiteral("T7")),
                                                ContentRef::block(QStringLiteral("B3")))),
            QStringLiteral("connection:b:B3|t:T7"));
  EXPECT_EQ(placementKey(u"B3"), QStringLiteral("placement:B3"));
  EXPECT_EQ(thoughtKey(u"T1"), QStringLiteral("thought:T1"));
  EXPECT_EQ(workspaceKey(u"W1"), QStringLiteral("workspace:W1"));
  EXPECT_EQ(taskKey(u"B3"), QStringLiteral("task:B3"));
  EXPECT_EQ(trashKey(u"B3"), QStringLiteral("trash:B3"));
  EXPECT_EQ(blockKey(u"B3"), QStringLiteral("block:B3"));
}

} // namespace
