#include "core/sync/SyncValueRecords.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncValueText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora;
using namespace velmora::SyncProjection;

namespace {

TEST(SyncValueRecords, ExampleTexts) {
  EXPECT_EQ(encode(SyncPlacement{QStringLiteral("T1"), SyncPosition{{4}}}).value(),
            QStringLiteral(R"({"position":{"digits":[4]},"thoughtID":"T1"})"));
  EXPECT_EQ(encode(SyncTask{QStringLiteral("B3"), true, std::nullopt}).value(),
            QStringLiteral(R"({"checked":true,"id":"B3"})"));
  const SyncMembership excluded{QStringLiteral("W1"), ContentRef::block(QStringLiteral("B3"))};
  EXPECT_EQ(encode(excluded).value(), QStringLiteral(R"({"ref":{"block":{"_0":"B3"}},"workspaceID":"W1"})"));
  EXPECT_EQ(excludedKey(excluded.workspaceID, excluded.ref), QStringLiteral("excluded:W1:b:B3"));
}

TEST(SyncValueRecords, ReadingIsStrictAboutShapeOnly) {
  EXPECT_FALSE(decode<SyncPlacement>(u"{\"thoughtID\":\"T1\"}"));
  const auto emptyThought = decode<SyncPlacement>(uR"({"position":{"digits":[1]},"thoughtID":""})");
  ASSERT_TRUE(emptyThought);
  EXPECT_TRUE(emptyThought->thoughtID.isEmpty());
  EXPECT_FALSE(decode<SyncPlacement>(uR"({"position":"[1]","thoughtID":"T1"})"));
  EXPECT_FALSE(decode<SyncPlacement>(uR"({"position":{"digits":[1]},"thoughtID":null})"));

  const auto task = decode<SyncTask>(uR"({"checked":false,"id":"B3","planning":null,"colour":"red"})");
  ASSERT_TRUE(task);
  EXPECT_FALSE(task->planning);
  EXPECT_EQ(encode(*task).value(), QStringLiteral(R"({"checked":false,"id":"B3"})"));
  EXPECT_FALSE(decode<SyncTask>(uR"({"id":"B3"})"));
  const auto wrongType = decode<SyncTask>(uR"({"checked":1,"id":"B3"})");
  ASSERT_FALSE(wrongType);
  EXPECT_EQ(wrongType.error().path, QStringLiteral("checked"));

  EXPECT_FALSE(decode<SyncMembership>(uR"({"ref":{"block":{"_0":"B3"}}})"));
  const auto badDigit = decode<SyncPlacement>(uR"({"position":{"digits":[1,2.5]},"thoughtID":"T1"})");
  ASSERT_FALSE(badDigit);
  EXPECT_EQ(badDigit.error().path, QStringLiteral("position.digits[1]"));

  EXPECT_NE((SyncPlacement{QStringLiteral("T1"), SyncPosition{{5}}}),
            (SyncPlacement{QStringLiteral("T1"), SyncPosition{{5, 0}}}));
}

TEST(SyncValueRecords, TasksAndCardsCarryTheirRecords) {
  TaskPlanning planning = TaskPlanning::make(false, Timestamp{12.5});
  planning.planned = TaskDay{2024, 3, 9};
  const SyncTask task{QStringLiteral("B3"), true, planning};
  const auto read = decode<SyncTask>(encode(task).value());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->planning, planning);

  const SyncCard card{QStringLiteral("W1"), Card{ContentRef::thought(QStringLiteral("T7")), 10.5, -3}};
  const auto readCard = decode<SyncCard>(encode(card).value());
  ASSERT_TRUE(readCard);
  EXPECT_EQ(readCard->card, card.card);
  EXPECT_EQ(readCard->workspaceID, QStringLiteral("W1"));
}

TEST(SyncValueText, IsOneFixedTextPerRecord) {
  // Slashes escaped, keys sorted at every level, compact.
  Card card{ContentRef::thought(QStringLiteral("a/b")), 1, 2};
  card.reason = QStringLiteral("see https://example.org/x");
  const QString text = encode(SyncCard{QStringLiteral("W/1"), card}).value();
  EXPECT_EQ(text,
            QStringLiteral(R"({"card":{"expanded":false,"kept":false,"reason":"see https:\/\/example.org\/x",)"
                           R"("ref":{"thought":{"_0":"a\/b"}},"suggested":false,"x":1,"y":2},"workspaceID":"W\/1"})"));
  EXPECT_EQ(encode(SyncCard{QStringLiteral("W/1"), card}).value(), text);
  const auto back = decode<SyncCard>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->card, card);

  // A date is a bare number; a non-finite number is refused, never null.
  EXPECT_EQ(encode(Timestamp{12.5}).value(), QStringLiteral("12.5"));
  EXPECT_EQ(decode<Timestamp>(u"12.5").value(), Timestamp{12.5});
  card.x = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(encode(SyncCard{QStringLiteral("W1"), card}));
  EXPECT_FALSE(encode(Timestamp{std::numeric_limits<double>::infinity()}));
}

} // namespace
