/*
 * Tests the reading of placement texts in two steps. First the quick reader is held against the
 * general decoder over well-formed, odd and broken JSON. Then the lookup of a block's earlier
 * placement is checked, which uses that reading but also demands a usable position and thought,
 * and keeps the stored text when it can be reused as it is.
 */
#include "core/sync/SyncPlacements.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The quick reader of the projection's own texts gives the decoder's answer,
// and calls a text compact only when encoding its placement gives it back.
TEST(SyncPlacements, ReadingAgreesWithTheDecoder) {
  // In the raw strings a backslash belongs to the JSON, so the reader sees the escape itself. The
  // last two entries are ordinary strings holding the real characters; an unescaped tab is not
  // allowed inside a JSON string.
  const QString texts[] = {
      QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"T1"})"),
      QStringLiteral(R"({"position":{"digits":[0,65535,12]},"thoughtID":"F0A1-\u00e9\u6f22"})"),
      QStringLiteral(R"({"position":{"digits":[]},"thoughtID":""})"),
      QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"a\/b"})"),
      QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"say \"hi\""})"),
      QStringLiteral(R"({"position":{"digits":[04]},"thoughtID":"T1"})"),
      QStringLiteral(R"({"position":{"digits":[-4]},"thoughtID":"T1"})"),
      QStringLiteral(R"({"position":{"digits":[1234567890123456789]},"thoughtID":"T1"})"),
      QStringLiteral(R"({"position":{"digits":[4.0]},"thoughtID":"T1"})"),
      QStringLiteral(R"({"position":{"digits":[4,]},"thoughtID":"T1"})"),
      QStringLiteral(R"({"position": {"digits":[4]},"thoughtID":"T1"})"),
      QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"T1","extra":1})"),
      QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"T1"}  )"),
      QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":7})"),
      QStringLiteral(R"({"position":{"digits":[4]}})"),
      QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"T1")"),
      QStringLiteral("{\"position\":{\"digits\":[4]},\"thoughtID\":\"\U0001F600\"}"),
      QStringLiteral("{\"position\":{\"digits\":[4]},\"thoughtID\":\"\t\"}"),
  };
  for (const QString& text : texts) {
    bool compact = false;
    const auto read = readPlacement(text, &compact);
    const auto decoded = SyncProjection::decode<SyncPlacement>(text);
    // Both must accept or both must refuse; the assertion stops the test here because the values
    // are dereferenced below.
    ASSERT_EQ(read.has_value(), decoded.has_value()) << text.toStdString();
    if (!read) continue;
    EXPECT_EQ(*read, *decoded) << text.toStdString();
    // The check goes one way: a text wrongly called compact would be reused although encoding
    // spells it differently, whereas one wrongly called not compact merely costs another encoding.
    if (compact) {
      EXPECT_EQ(SyncProjection::encode(*read).value(), text) << text.toStdString();
    }
  }
  // A reader that never reported compact would pass the loop, so one plain text is required to be
  // recognised.
  bool compact = false;
  readPlacement(texts[0], &compact);
  EXPECT_TRUE(compact);
}

TEST(SyncPlacements, EarlierPlacementsMustBeUsable) {
  SyncTexts previous;
  previous.set(QStringLiteral("placement:A"), QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"T1"})"));
  // B's position ends in a zero digit, which is not valid, and C names no thought. Both read as
  // JSON but count as no earlier placement, just like Z, which has no entry.
  previous.set(QStringLiteral("placement:B"), QStringLiteral(R"({"position":{"digits":[4,0]},"thoughtID":"T1"})"));
  previous.set(QStringLiteral("placement:C"), QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":""})"));
  previous.set(QStringLiteral("placement:D"), QStringLiteral(R"({"position": {"digits":[4]},"thoughtID":"T1"})"));
  const auto a = earlierPlacement(previous, QStringLiteral("A"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->text, *previous.find(QStringLiteral("placement:A")));
  EXPECT_FALSE(earlierPlacement(previous, QStringLiteral("B")));
  EXPECT_FALSE(earlierPlacement(previous, QStringLiteral("C")));
  EXPECT_FALSE(earlierPlacement(previous, QStringLiteral("Z")));
  // Readable but not in the compact form: used, but its text is made anew.
  const auto d = earlierPlacement(previous, QStringLiteral("D"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->text.isEmpty());
}

} // namespace
