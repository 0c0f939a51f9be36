// Replicas that write concurrently and exchange registers through a shared
// join store, with deliveries in random order, duplicated, and replays of
// old register states: afterwards they all hold the same registers and
// values, every block conflict shows on all of them, and one resolving
// write settles it everywhere. No receive ever fails.
#include "core/model/Block.h"
#include "core/model/Thought.h"
#include "core/sync/SyncReplica.h"
#include "core/sync/SyncValueText.h"
#include "tests/support/SyncJoinStore.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace velmora;
using velmora::testing::SyncJoinStore;

namespace {

// Runs a random script over several replicas, one shared store and a log of older register states.
// The helpers with ASSERT lines return void, as GoogleTest requires, and a failed assertion only
// leaves the helper it is in. The caller has to look at HasFatalFailure to stop the script.
class Exchange {
public:
  Exchange(std::uint64_t seed, int peers) : random_(seed) {
    for (int i = 0; i < peers; ++i)
      replicas_.push_back(SyncReplica::make({QStringLiteral("https://sync.example"), QStringLiteral("account")},
                                            QStringLiteral("peer%1").arg(i)));
  }

  std::vector<SyncReplica>& replicas() { return replicas_; }
  SyncJoinStore& store() { return store_; }
  int conflictsSeen() const { return conflictsSeen_; }

  // Of ten equally likely draws, four write, two upload, and the other four are one each of the
  // ways to deliver. One write in eight is a resolving one.
  void step() {
    switch (pick(10)) {
    case 0:
    case 1:
    case 2:
    case 3: write(anyReplica(), anyKey(), pick(8) == 0); break;
    case 4:
    case 5: upload(anyReplica()); break;
    case 6: deliverSome(anyReplica()); break;
    case 7: replayOld(anyReplica()); break;
    case 8: deliverTwice(anyReplica()); break;
    default: deliverKeysOneByOne(anyReplica()); break;
    }
    for (const SyncReplica& replica : replicas_) conflictsSeen_ += static_cast<int>(replica.conflicts().size());
  }

  void write(SyncReplica& replica, const QString& key, bool resolving) {
    // A deletion now and then; blocks and thoughts get readable values.
    std::optional<QString> value;
    if (pick(6) != 0) value = valueFor(key);
    ASSERT_TRUE(replica.write(key, value, resolving)) << key.toStdString();
  }

  void upload(SyncReplica& replica) {
    // Remembered first, so that replays can bring back what stood before.
    for (const auto& [key, syncRegister] : store_.all()) old_.emplace_back(key, syncRegister);
    // The log gets a full copy of the store before each upload, so a key that has been there for
    // long appears many times, often with the same state.
    ASSERT_TRUE(store_.upload(replica));
  }

  void receive(SyncReplica& replica, const SyncRegisterBatch& batch) {
    const auto received = replica.receive(batch);
    ASSERT_TRUE(received) << received.error().description().toStdString();
  }

  // Everything uploaded, then everything delivered to everyone.
  void settle() {
    // All uploads have to finish before the first delivery. In a single loop, the first replica
    // would miss whatever later ones had not yet uploaded.
    for (SyncReplica& replica : replicas_) upload(replica);
    for (SyncReplica& replica : replicas_) receive(replica, store_.all());
  }

private:
  std::size_t pick(std::size_t below) { return static_cast<std::size_t>(random_() % below); }
  SyncReplica& anyReplica() { return replicas_[pick(replicas_.size())]; }

  QString anyKey() {
    // Three of the five entries are block keys, and each kind has only four ids, so replicas often
    // write the same block without having seen each other. Those are the keys that conflicts()
    // lists.
    static const char* const kinds[] = {"block:B", "block:B", "block:B", "trash:B", "thought:T"};
    return QString::fromUtf8(kinds[pick(5)]) + QString::number(pick(4));
  }

  QString valueFor(const QString& key) {
    // The value has to carry the id that its key names: block:B2 gives B2. A receive refuses a
    // record whose value names another id.
    const QString id = key.mid(key.indexOf(u':') + 1);
    const QString text = QStringLiteral("text %1").arg(random_() % 1000);
    if (key.startsWith(u"block:")) return SyncProjection::encode(Block::make(id, BlockKind::paragraph, text)).value();
    if (key.startsWith(u"thought:")) {
      Thought thought;
      thought.id = id;
      thought.title = text;
      return SyncProjection::encode(thought).value();
    }
    // What is left is a trash key, whose value is a bare number as text, for example 17.5.
    return QString::number(pick(1000) + 0.5);
  }

  void deliverSome(SyncReplica& replica) {
    SyncRegisterBatch batch;
    for (auto& [key, syncRegister] : store_.all())
      if (pick(2) == 0) batch.emplace(key, syncRegister);
    receive(replica, batch);
  }

  void deliverTwice(SyncReplica& replica) {
    // The added 1 lets the current revision be drawn too, and keeps the divisor in pick above zero
    // while the store is at revision 0.
    const SyncRegisterBatch batch = store_.changedSince(static_cast<std::int64_t>(pick(store_.revision() + 1)));
    receive(replica, batch);
    receive(replica, batch);
  }

  // Each key arrives in a receive of its own, so replicas pass through states that no single batch
  // would give them. The rows are copied out first because a shuffle needs a sequence it can
  // reorder.
  void deliverKeysOneByOne(SyncReplica& replica) {
    std::vector<std::pair<QString, SyncRegister>> rows;
    for (auto& entry : store_.all()) rows.push_back(entry);
    std::shuffle(rows.begin(), rows.end(), random_);
    for (auto& [key, syncRegister] : rows) receive(replica, {{key, syncRegister}});
  }

  void replayOld(SyncReplica& replica) {
    // Nothing has been logged before the store first held something, and pick(0) would divide by
    // zero.
    if (old_.empty()) return;
    SyncRegisterBatch batch;
    for (int i = 0; i < 3; ++i) {
      const auto& [key, syncRegister] = old_[pick(old_.size())];
      // The three draws can hit the same key with different states. The last one drawn is kept, so
      // the batch may hold fewer than three keys.
      batch.insert_or_assign(key, syncRegister);
    }
    receive(replica, batch);
  }

  // Writes, texts, deliveries and the shuffle all draw from this one generator, so a seed repeats
  // its script on the same build.
  std::mt19937_64 random_;
  std::vector<SyncReplica> replicas_;
  SyncJoinStore store_;
  std::vector<std::pair<QString, SyncRegister>> old_;
  int conflictsSeen_ = 0;
};

TEST(SyncReplicaConvergence, ReplicasAgreeWhateverTheDeliveryOrder) {
  int conflictsSettled = 0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    // The number of replicas varies with the seed: seeds 1 to 6 give 4, 5, 3, 4, 5 and 3.
    Exchange exchange(seed, 3 + static_cast<int>(seed % 3));
    for (int i = 0; i < 600; ++i) {
      exchange.step();
      if (::testing::Test::HasFatalFailure()) return;
    }
    exchange.settle();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    auto& replicas = exchange.replicas();
    // A reference and not a copy, so after the second settle it shows the new state of that
    // replica, which the others are then compared with.
    const SyncReplica& first = replicas.front();
    for (const auto& [key, syncRegister] : exchange.store().all())
      EXPECT_EQ(*first.records.find(key), syncRegister) << key.toStdString();
    // The loop above visits only the store's keys. Equal sizes rule out a key that the replica
    // holds and the store does not.
    EXPECT_EQ(first.records.size(), exchange.store().size());
    for (const SyncReplica& replica : replicas) {
      EXPECT_EQ(replica.records, first.records) << replica.peerID.toStdString();
      EXPECT_EQ(replica.values(), first.values()) << replica.peerID.toStdString();
      EXPECT_EQ(replica.conflicts(), first.conflicts()) << replica.peerID.toStdString();
      EXPECT_TRUE(replica.pending.empty());
    }

    // One resolving write per conflict, exchanged, settles it everywhere.
    const std::vector<QString> conflicts = first.conflicts();
    conflictsSettled += static_cast<int>(conflicts.size());
    // The conflicts are shared out in turn: with three replicas, the fourth goes to the first
    // again. Any replica can settle any of them, because after settle() all hold the same
    // versions. The list was taken before these writes, which change what first reports.
    for (std::size_t i = 0; i < conflicts.size(); ++i)
      exchange.write(replicas[i % replicas.size()], conflicts[i], true);
    exchange.settle();
    for (const SyncReplica& replica : replicas) {
      EXPECT_TRUE(replica.conflicts().empty()) << replica.peerID.toStdString();
      EXPECT_EQ(replica.records, first.records);
    }
  }
  // Without this, scripts that never produced a conflict would let the resolving part pass
  // untested.
  EXPECT_GT(conflictsSettled, 0) << "the scripts must leave conflicts to settle";
}

} // namespace
