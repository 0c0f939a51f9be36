// Upload batches: kind order, the row and byte budgets, and keys without
// registers.
#include "core/sync/SyncUploadBatch.h"

#include "core/sync/SyncValueText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

SyncRegister uploadRegister(const QString& value) {
  return SyncRegister{{SyncVersion{QStringLiteral("P:1"), {{QStringLiteral("P"), 1}}, value}}};
}

SyncReplica uploadReplica(const std::vector<QString>& keys, const QString& value = QStringLiteral("v")) {
  SyncReplica replica =
      SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("A")}, QStringLiteral("P"));
  for (const QString& key : keys) {
    replica.records.set(key, uploadRegister(value));
    replica.pending.insert(key);
  }
  return replica;
}

std::vector<QString> uploadKeys(const std::vector<SyncRow>& rows) {
  std::vector<QString> keys;
  for (const SyncRow& row : rows) keys.push_back(row.key);
  return keys;
}

TEST(SyncUploadBatch, ContainersComeFirstAndEachKindInKeyOrder) {
  const SyncReplica replica =
      uploadReplica({QStringLiteral("card:W1:t:T1"), QStringLiteral("block:B1"), QStringLiteral("task:B1"),
                     QStringLiteral("thought:T9"), QStringLiteral("thought:T10"), QStringLiteral("workspace:W1")});
  auto batch = SyncUploadBatch::make(replica, 2000, 6'000'000);
  ASSERT_TRUE(batch);
  EXPECT_EQ(uploadKeys(*batch), (std::vector<QString>{QStringLiteral("thought:T10"), QStringLiteral("thought:T9"),
                                                      QStringLiteral("workspace:W1"), QStringLiteral("task:B1"),
                                                      QStringLiteral("block:B1"), QStringLiteral("card:W1:t:T1")}));
  EXPECT_EQ(batch->front().state, SyncProjection::encode(uploadRegister(QStringLiteral("v"))).value());
}

TEST(SyncUploadBatch, RowAndByteBudgets) {
  std::vector<QString> many;
  for (int i = 0; i < 2001; ++i) many.push_back(QStringLiteral("block:B%1").arg(i, 5, 10, QChar(u'0')));
  auto full = SyncUploadBatch::make(uploadReplica(many), 2000, 6'000'000);
  ASSERT_TRUE(full);
  ASSERT_EQ(full->size(), 2000u);
  EXPECT_EQ(full->back().key, QStringLiteral("block:B01999")) << "the last key waits for the next batch";

  // One register larger than the budget goes alone.
  const QString huge(7'000'000, u'x');
  auto alone = SyncUploadBatch::make(uploadReplica({QStringLiteral("block:A"), QStringLiteral("block:B")}, huge), 2000,
                                     6'000'000);
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->size(), 1u);

  // A sum equal to the budget is allowed; one byte more is not.
  const SyncReplica two = uploadReplica({QStringLiteral("block:A"), QStringLiteral("block:B")});
  auto rowBytes = [](const SyncRow& row) { return row.state.toUtf8().size() + row.key.toUtf8().size() + 128; };
  auto both = SyncUploadBatch::make(two, 2000, 6'000'000);
  ASSERT_TRUE(both && both->size() == 2u);
  const qsizetype exact = rowBytes((*both)[0]) + rowBytes((*both)[1]);
  EXPECT_EQ(SyncUploadBatch::make(two, 2000, exact)->size(), 2u);
  EXPECT_EQ(SyncUploadBatch::make(two, 2000, exact - 1)->size(), 1u);
}

TEST(SyncUploadBatch, PendingKeysWithoutRegistersMakeNoRows) {
  SyncReplica replica = uploadReplica({QStringLiteral("block:A")});
  replica.pending.insert(QStringLiteral("block:Gone"));
  auto batch = SyncUploadBatch::make(replica, 2000, 6'000'000);
  ASSERT_TRUE(batch);
  EXPECT_EQ(uploadKeys(*batch), std::vector<QString>{QStringLiteral("block:A")});

  SyncReplica orphans = uploadReplica({});
  orphans.pending.insert(QStringLiteral("block:Gone"));
  EXPECT_TRUE(SyncUploadBatch::make(orphans, 2000, 6'000'000)->empty());
  EXPECT_TRUE(SyncUploadBatch::make(uploadReplica({}), 2000, 6'000'000)->empty());

  std::atomic<bool> cancelled{true};
  auto stopped = SyncUploadBatch::make(replica, 2000, 6'000'000, &cancelled);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind, SyncUploadBatch::BatchError::Kind::cancelled);
}

} // namespace
} // namespace velmora
