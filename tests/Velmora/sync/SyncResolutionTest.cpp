// Resolving a passage under review on a real store and library file: keeping
// one version, keeping all (the others become recovered thoughts), keeping a
// deletion, and the refusals that change nothing.
#include "SyncEngineFixture.h"

#include "Velmora/sync/SyncResolution.h"

#include "core/model/Availability.h"
#include "core/sync/SyncFullProjection.h"
#include "core/sync/SyncKeys.h"
#include "core/sync/SyncRegisterJoin.h"

namespace velmora::testing {
namespace {

// Each test puts several concurrent versions of block B1 into one register, calls resolveSync with
// the register as the user saw it, and compares the store, the replica and the file afterwards.
// The fixture's open builds that archive and keeps a copy of the register in shown; resolve passes
// shown along, and a register that no longer matches it is refused. Written or deleted, a version
// is an optional string, with none standing for a deletion. The final test calls
// recoverSyncedBlock directly on a plain collection.
const QString kKey = QStringLiteral("block:B1");

// The id is fixed to B1 because the encoded block serves as a value under kKey.
Block paragraph(const QString& text) {
  return Block::make(QStringLiteral("B1"), BlockKind::paragraph, text);
}

// Wrapped in an optional to match a register's values. A block that cannot be encoded makes
// value() throw, which fails the test.
std::optional<QString> valueOf(const Block& block) {
  return SyncProjection::encode(block).value();
}

// smallLibrary() with B1's register holding one version per value (none: a
// deletion), each written by its own device from the same synced start, so
// none supersedes another. The library shows what the register prefers.
Archive conflictArchive(const std::vector<std::optional<QString>>& values) {
  Archive archive = syncedArchive(smallLibrary());
  SyncRegister held;
  for (std::size_t i = 0; i < values.size(); ++i) {
    SyncReplica theirs = *archive.sync;
    // Devices are D0, D1 and so on, each counting from zero, so equal values still get different
    // version ids.
    theirs.peerID = QStringLiteral("D%1").arg(i);
    theirs.counter = 0;
    EXPECT_TRUE(theirs.write(kKey, values[i], true));
    // The joined register need not list versions in the order of values, so the tests look a
    // version up by its value and not by its position in the list.
    held = joined(held, *theirs.records.find(kKey)).value();
  }
  archive.sync->records.set(kKey, held);
  // Projecting the records back makes the collection agree with the register, as it would after an
  // ordinary sync.
  archive.collection = archive.sync->project(archive.collection).value();
  return archive;
}

// Members are public because the refusal cases change the fixture through a SyncResolution
// reference, and C++ does not let a derived test class reach protected members that way.
class SyncResolution : public ::testing::Test {
public:
  void open(const std::vector<std::optional<QString>>& values) {
    device = std::make_unique<SyncDevice>(conflictArchive(values));
    // A copy, so a later change to the store leaves it as it was and a test can make the two
    // differ on purpose.
    shown = *device->store->archive().sync->records.find(kKey);
  }
  // Writes through to the real library file. A failure test that needs another writer calls
  // resolveSync itself.
  std::expected<void, SyncFailure> resolve(const std::optional<QString>& versionID, bool keepAll) {
    return resolveSync(*device->store, libraryFileWriter(*device->store, device->disk), kKey, versionID, keepAll,
                       shown);
  }
  QString versionID(std::size_t index) const { return shown.versions.at(index).id; }
  const Collection& library() const { return device->store->archive().collection; }
  // Finds recovered thoughts by their title. The pointers refer to thoughts inside the store's
  // collection, so they must not be kept across another resolve.
  std::vector<const Thought*> recovered() const {
    std::vector<const Thought*> thoughts;
    library().thoughts.forEach([&](const QString&, const Thought& thought) {
      if (thought.title == QStringLiteral("Recovered writing")) thoughts.push_back(&thought);
    });
    return thoughts;
  }
  QStringList recoveredTexts() const {
    QStringList texts;
    for (const Thought* thought : recovered()) {
      EXPECT_EQ(thought->blocks.size(), 1U);
      const Block* block = library().blocks.find(thought->blocks.front());
      // A recovered copy needs its own id, since B1 belongs to the kept version. The test where B1
      // itself comes back therefore uses recovered() and not this helper.
      EXPECT_NE(block->id, QStringLiteral("B1"));
      texts << block->text;
    }
    // Sorted so that the comparison does not depend on the order in which thoughts are visited;
    // expected lists are written in the same order.
    texts.sort();
    return texts;
  }

  std::unique_ptr<SyncDevice> device;
  SyncRegister shown;
};

TEST_F(SyncResolution, KeepingOneVersionLeavesOneDominatingVersionOnDisk) {
  open({valueOf(paragraph(QStringLiteral("Mine"))), valueOf(paragraph(QStringLiteral("Theirs")))});
  // Read before resolving, to predict the id of the new version: a counter of 4 would give peer:5.
  const std::int64_t counter = device->store->archive().sync->counter;
  const Archive::Histories histories = device->store->archive().history;
  const QString kept =
      shown.versions.at(0).value == valueOf(paragraph(QStringLiteral("Mine"))) ? versionID(0) : versionID(1);

  ASSERT_TRUE(resolve(kept, false));

  const SyncReplica& replica = *device->store->archive().sync;
  const SyncRegister& settled = *replica.records.find(kKey);
  ASSERT_EQ(settled.versions.size(), 1U);
  EXPECT_EQ(settled.versions[0].id, QStringLiteral("peer:%1").arg(counter + 1));
  // The new version must dominate both earlier ones, the chosen as well as the rejected, or
  // joining with another device would bring the conflict back.
  for (const SyncVersion& earlier : shown.versions) EXPECT_TRUE(dominates(settled.versions[0], earlier));
  EXPECT_TRUE(replica.pending.contains(kKey));
  EXPECT_TRUE(replica.conflicts().empty());
  EXPECT_EQ(device->text(QStringLiteral("B1")), QStringLiteral("Mine"));
  EXPECT_TRUE(recovered().empty());
  // The resolution has already written the library, so no save is left outstanding.
  EXPECT_FALSE(device->store->saving().needsSave());
  EXPECT_EQ(device->store->archive().history, histories) << "a resolution is not an undoable step";
  const std::optional<Archive> onDisk = device->onDisk();
  ASSERT_TRUE(onDisk);
  // Both the collection and the replica must match on disk; a file holding only one of them would
  // disagree with itself after a restart.
  EXPECT_EQ(onDisk->collection, library());
  EXPECT_EQ(*onDisk->sync, replica);
}

// Copies are counted by distinct value and not by version. With A, A, B and A kept, the second A
// adds nothing and B gives one copy; with A, B, B the two equal versions share one copy. Keeping
// the deletion recovers both writings and removes the block.
TEST_F(SyncResolution, KeepAllRecoversEachOtherDistinctWriting) {
  struct Case {
    const char* name;
    std::vector<std::optional<QString>> values;
    std::optional<QString> selected; // the text of the kept version; none: the deletion
    QStringList recoveredTexts;
    bool blockStays;
  };
  const auto a = valueOf(paragraph(QStringLiteral("A")));
  const auto b = valueOf(paragraph(QStringLiteral("B")));
  const std::vector<Case> cases = {
      {"two writings and a deletion, the deletion kept",
       {a, b, std::nullopt},
       std::nullopt,
       {QStringLiteral("A"), QStringLiteral("B")},
       false},
      {"a duplicate of the kept value gives no copy", {a, a, b}, QStringLiteral("A"), {QStringLiteral("B")}, true},
      {"two equal others give one copy", {a, b, b}, QStringLiteral("A"), {QStringLiteral("B")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening replaces the device, so recovered thoughts from one case do not reach the next.
    open(c.values);
    std::optional<QString> id;
    for (const SyncVersion& version : shown.versions) {
      // With no selected text, the match is the version that has no value, which is the deletion.
      const bool match = c.selected ? version.value == valueOf(paragraph(*c.selected)) : !version.value;
      // Equal values match more than once; the first id is taken and the other versions count as
      // the rest.
      if (match && !id) id = version.id;
    }
    ASSERT_TRUE(id);
    ASSERT_TRUE(resolve(id, true));
    EXPECT_EQ(recoveredTexts(), c.recoveredTexts);
    EXPECT_EQ(isAvailable(library(), ContentRef::block(QStringLiteral("B1"))), c.blockStays);
    const Thought& notes = *library().thoughts.find(QStringLiteral("T1"));
    // B1 must be listed in its thought exactly once when kept and not at all when deleted.
    EXPECT_EQ(std::count(notes.blocks.begin(), notes.blocks.end(), QStringLiteral("B1")), c.blockStays ? 1 : 0);
    // The recovered thoughts travel: captured and waiting for the upload.
    const SyncReplica& replica = *device->store->archive().sync;
    for (const Thought* thought : recovered())
      EXPECT_TRUE(replica.pending.contains(SyncProjection::blockKey(thought->blocks.front())));
    // Capturing only what recovery changed left the baseline as projecting
    // the whole library gives it.
    EXPECT_EQ(replica.baseline, SyncProjection::entities(library(), replica.baseline).value());
  }
}

TEST_F(SyncResolution, KeepAllWithoutASelectionKeepsThePreferredVersion) {
  open({valueOf(paragraph(QStringLiteral("A"))), valueOf(paragraph(QStringLiteral("B")))});
  // Read before resolving: it shows which version the register prefers, and that is the one
  // expected to stay when no id is given.
  const QString shownText = device->text(QStringLiteral("B1"));
  ASSERT_TRUE(resolve(std::nullopt, true));
  EXPECT_EQ(device->text(QStringLiteral("B1")), shownText);
  EXPECT_EQ(recoveredTexts(),
            QStringList{shownText == QStringLiteral("A") ? QStringLiteral("B") : QStringLiteral("A")});
}

TEST_F(SyncResolution, RecoveredCopiesGetNewChipIdsButKeepTheTaskReminder) {
  Block chips = paragraph(QStringLiteral("On ") + DateMention::character());
  TextMark date;
  // The text before the chip is three characters long, so the mention character sits at offset 3.
  date.start = 3;
  date.length = 1;
  date.dateMention = DateMention{QStringLiteral("CHIP"), Timestamp{100}, true, QStringLiteral("UTC")};
  chips.marks = {date};
  chips.cells = {{DateMention::character()}};
  TextMark cellDate = date;
  // The cell holds nothing but its chip, so there the mark starts at 0.
  cellDate.start = 0;
  cellDate.dateMention->id = QStringLiteral("CELL");
  // Nested as rows, cells and marks, in parallel with cells: one row, one cell, one mark.
  chips.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{cellDate}}};
  TaskPlanning task;
  task.reminder = DateMention{QStringLiteral("TASK"), Timestamp{100}, true, QStringLiteral("UTC")};
  // Refers to the inline chip by id. The copy's chip gets a new id, while this field is expected
  // to keep the old one.
  task.followingInlineReminderID = QStringLiteral("CHIP");
  chips.task = task;
  open({valueOf(paragraph(QStringLiteral("Plain"))), valueOf(chips)});
  const QString plain =
      shown.versions[0].value == valueOf(paragraph(QStringLiteral("Plain"))) ? versionID(0) : versionID(1);

  // Keeping the plain version makes the block with chips the one that is copied.
  ASSERT_TRUE(resolve(plain, true));

  ASSERT_EQ(recovered().size(), 1U);
  const Block& copy = *library().blocks.find(recovered().front()->blocks.front());
  EXPECT_NE(copy.marks[0].dateMention->id, QStringLiteral("CHIP"));
  EXPECT_NE((*copy.cellMarks)[0][0][0].dateMention->id, QStringLiteral("CELL"));
  EXPECT_EQ(copy.task->reminder->id, QStringLiteral("TASK"));
  EXPECT_EQ(copy.task->followingInlineReminderID, QStringLiteral("CHIP"));
}

TEST_F(SyncResolution, KeptWritingThatIsNoLongerAvailableComesBackRecovered) {
  open({valueOf(paragraph(QStringLiteral("A"))), valueOf(paragraph(QStringLiteral("B")))});
  // The passage went to the Trash elsewhere.
  Archive archive = device->store->archive();
  archive.collection.trashBlocks.set(QStringLiteral("B1"), Timestamp{5});
  // Captures the trashing into the replica, so that the archive given to the store has records
  // that agree with its collection.
  ASSERT_TRUE(archive.sync->capture(archive.collection, nullptr));
  device->store->setArchive(archive);
  // Taken again from the replaced archive, since resolving compares this snapshot with what the
  // store holds now.
  shown = *device->store->archive().sync->records.find(kKey);

  ASSERT_TRUE(resolve(versionID(0), false));
  ASSERT_EQ(recovered().size(), 1U);
  // The recovered thought holds B1 itself and not a copy, because the kept writing has no other
  // place to appear.
  EXPECT_EQ(recovered().front()->blocks, std::vector<QString>{QStringLiteral("B1")});
  EXPECT_TRUE(isAvailable(library(), ContentRef::block(QStringLiteral("B1"))));
}

TEST_F(SyncResolution, KeepingTheDeletionRemovesTheBlock) {
  open({valueOf(paragraph(QStringLiteral("A"))), std::nullopt});
  // Of the two versions, the one without a value is the deletion.
  const QString deletion = shown.versions[0].value ? versionID(1) : versionID(0);
  ASSERT_TRUE(resolve(deletion, false));
  EXPECT_FALSE(library().blocks.find(QStringLiteral("B1")));
  // The register stays after the block is gone and records the deletion as a version without a
  // value.
  EXPECT_FALSE(device->store->archive().sync->records.find(kKey)->versions.front().value);
  EXPECT_TRUE(recovered().empty());
}

TEST_F(SyncResolution, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(SyncResolution&)> arrange;
    std::optional<QString> versionID;
    SyncUIError error;
  };
  const auto a = valueOf(paragraph(QStringLiteral("A")));
  const std::vector<Case> cases = {
      {"the register gained a version after the sheet was drawn",
       [](SyncResolution& test) {
         // The difference is made on the shown side: shown gets a third version, with its own id
         // and clock, while the store still holds two.
         SyncVersion late = test.shown.versions.front();
         late.id = QStringLiteral("Z:1");
         late.clock = {{QStringLiteral("Z"), 1}};
         test.shown.versions.push_back(late);
       },
       std::nullopt, SyncUIError::reviewChanged},
      {"a version id the register does not hold", [](SyncResolution&) {}, QStringLiteral("nobody:9"),
       SyncUIError::reviewChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open({a, valueOf(paragraph(QStringLiteral("B")))});
    c.arrange(*this);
    // Flushed first, so the state compared below is a settled one with no save outstanding.
    ASSERT_TRUE(device->store->saving().flush());
    const Archive before = device->store->archive();
    const auto result = resolve(c.versionID, false);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().engine, c.error);
    EXPECT_EQ(device->store->archive().collection, before.collection);
    EXPECT_EQ(device->store->archive().sync, before.sync);
  }
}

TEST_F(SyncResolution, AnUnreadableVersionRefusesEveryChoice) {
  Archive archive = conflictArchive({valueOf(paragraph(QStringLiteral("A"))), valueOf(paragraph(QStringLiteral("B")))});
  SyncRegister held = *archive.sync->records.find(kKey);
  // Valid JSON that does not describe a block. It can be stored and joined, but not shown.
  held.versions[1].value = QStringLiteral("{\"from\":\"a newer format\"}");
  archive.sync->records.set(kKey, held);
  device = std::make_unique<SyncDevice>(archive);
  shown = held;
  // The version chosen here is readable. The other one is enough to refuse, because settling would
  // discard writing nobody could look at.
  const auto result = resolve(versionID(0), false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description,
            QStringLiteral("A saved version cannot be displayed. All versions are preserved. Update Velmora before "
                           "choosing what to keep."));
}

TEST_F(SyncResolution, AFailedWriteLeavesTheStoreAndTheConflictAsTheyWere) {
  open({valueOf(paragraph(QStringLiteral("A"))), valueOf(paragraph(QStringLiteral("B")))});
  ASSERT_TRUE(device->store->saving().flush());
  const Archive before = device->store->archive();
  // Fails before anything reaches the disk. The resolution must then leave the store alone,
  // including the copies that keeping all would have added.
  const SyncArchiveWriter failing = [](const Archive&) -> std::expected<void, SyncFailure> {
    return std::unexpected(SyncFailure::saying(QStringLiteral("The disk is full.")));
  };
  const auto result = resolveSync(*device->store, failing, kKey, versionID(0), true, shown);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().description, QStringLiteral("The disk is full."));
  EXPECT_EQ(device->store->archive().collection, before.collection);
  EXPECT_EQ(device->store->archive().sync, before.sync);
  // The key is still listed as a conflict, so the user can choose again.
  EXPECT_EQ(device->store->archive().sync->conflicts(), std::vector<QString>{kKey});
}

TEST(SyncRecovery, ABlockListedSeveralTimesEndsListedOnceInTheNewThought) {
  Collection library = smallLibrary();
  Thought notes = *library.thoughts.find(QStringLiteral("T1"));
  // B1 is listed twice in T1 and once in T2, and is in the Trash as well; recovery has to clear
  // all of these.
  notes.blocks = {QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B1")};
  library.thoughts.set(notes.id, notes);
  Thought other;
  other.id = QStringLiteral("T2");
  other.blocks = {QStringLiteral("B1")};
  library.thoughts.set(other.id, other);
  library.trashBlocks.set(QStringLiteral("B1"), Timestamp{5});
  ManualClock clock{Timestamp{900}};

  // Changes the given collection in place and returns the id of the thought it made. The manual
  // clock supplies the creation time checked below.
  const QString id = recoverSyncedBlock(*library.blocks.find(QStringLiteral("B1")), library, clock);

  EXPECT_EQ(library.thoughts.find(QStringLiteral("T1"))->blocks, std::vector<QString>{QStringLiteral("B2")});
  // The thought that loses its only block stays in the library, empty.
  EXPECT_TRUE(library.thoughts.find(QStringLiteral("T2"))->blocks.empty());
  const Thought& made = *library.thoughts.find(id);
  EXPECT_EQ(made.title, QStringLiteral("Recovered writing"));
  EXPECT_FALSE(made.titleIsUserChosen);
  EXPECT_EQ(made.blocks, std::vector<QString>{QStringLiteral("B1")});
  EXPECT_EQ(made.created, Timestamp{900});
  EXPECT_FALSE(library.trashBlocks.contains(QStringLiteral("B1")));
  // The location index must follow the move: B1 is now the first block of the new thought.
  EXPECT_EQ(*library.blockLocations->find(QStringLiteral("B1")), (BlockLocation{id, 0}));
}

} // namespace
} // namespace velmora::testing
