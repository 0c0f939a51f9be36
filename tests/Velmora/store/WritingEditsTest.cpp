// The editor's door into the library: refusals, edits that change nothing,
// typing that merges within one visit only, and no merging across a newer
// lifecycle step.
#include "StoreTestSupport.h"

#include "Velmora/store/WritingEdits.h"

#include "core/model/Availability.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// Puts text into a stored thought through editExistingWriting() and looks at the steps filed under
// that thought, the revisions and whether a save is scheduled. The type() helper reads the present
// blocks, changes the first one's text and hands the list back with a key naming the thought. The
// store adds the id of the editing session to that key, so typing merges within one visit and
// stops merging once the session is renewed. A separate test without the fixture opens a damaged
// library, which is read-only.
class WritingEdits : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({QStringLiteral("One"), QStringLiteral("Two")}, library.clock.now());
    one = thoughtTitled(stored.collection, "One");
    stored.session = AppSession{ContentRef::thought(one), std::nullopt, false};
    library.writeLibrary(stored);
    store = &library.open();
  }

  // Starts from the blocks now in the store, so the list fits the writing and only the text
  // differs. The default key becomes "edit:t:" followed by the thought's id; passing std::nullopt
  // sends no key at all.
  bool type(const QString& text, std::optional<QString> key = QStringLiteral("edit:t:")) {
    std::vector<Block> blocks = content(store->archive().collection, ContentRef::thought(one));
    blocks.front().text = text;
    if (key) key = *key + one;
    return editExistingWriting(*store, ContentRef::thought(one), blocks, QStringLiteral("Edit text"), key);
  }
  // Needs at least one step filed for the thought, as the history is looked up without a check for
  // null. The reference points into the archive, so it is fetched again after each edit.
  const std::vector<HistoryEntry>& steps() { return store->archive().history.find(QStringLiteral("t:") + one)->undo; }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  QString one;
};

TEST_F(WritingEdits, QuickTypingIsOneStepKeyedByTheWritingAndTheVisit) {
  const std::int64_t writing = store->revisions().canvasWriting;
  ASSERT_TRUE(type(QStringLiteral("O")));
  library.clock.advance(0.3);
  ASSERT_TRUE(type(QStringLiteral("On")));
  ASSERT_EQ(steps().size(), 1u);
  EXPECT_EQ(steps().back().label, QStringLiteral("Edit text"));
  EXPECT_EQ(steps().back().coalescingKey,
            QStringLiteral("edit:t:") + one + QLatin1Char(':') + store->transactions().editingSessionID());
  // Both edits raise the revision even though they share one step.
  EXPECT_EQ(store->revisions().canvasWriting, writing + 2);
  EXPECT_TRUE(store->saving().scheduled());

  // A new visit (a recorded navigation renews the session) starts a new step.
  store->transactions().renewEditingSession();
  ASSERT_TRUE(type(QStringLiteral("One")));
  EXPECT_EQ(steps().size(), 2u);
  // Without a key nothing merges.
  ASSERT_TRUE(type(QStringLiteral("One!"), std::nullopt));
  ASSERT_TRUE(type(QStringLiteral("One!!"), std::nullopt));
  // One step for the first visit, one for "One" in the second, and one for each of the two edits
  // without a key.
  EXPECT_EQ(steps().size(), 4u);
}

TEST_F(WritingEdits, RefusalsAndEditsThatChangeNothingLeaveNoTrace) {
  const std::int64_t revision = store->saving().revision();
  // True although nothing is written: an edit that changes nothing is not a refusal. It raises no
  // revision and does not even create a history for the thought.
  EXPECT_TRUE(type(QStringLiteral("One"))) << "the stored text again";
  EXPECT_EQ(store->saving().revision(), revision);
  EXPECT_EQ(store->archive().history.find(QStringLiteral("t:") + one), nullptr);

  // A block list that no longer fits the writing is the editor's to replace.
  EXPECT_FALSE(editExistingWriting(*store, ContentRef::thought(one), {}, QStringLiteral("Edit text"), std::nullopt));
  std::vector<Block> split = content(store->archive().collection, ContentRef::thought(one));
  split.push_back(newEmptyParagraph());
  // The thought has one block and this list has two, so it is refused just as the empty list above
  // is.
  EXPECT_FALSE(editExistingWriting(*store, ContentRef::thought(one), split, QStringLiteral("Edit text"), std::nullopt));
  EXPECT_EQ(store->saving().revision(), revision);

  // Writing in the Trash is not available.
  Archive next = store->archive();
  Thought binned = *next.collection.thoughts.find(one);
  binned.trashed = library.clock.now();
  next.collection.thoughts.set(one, binned);
  store->setArchive(next);
  // The trashed thought is still in the collection, so type() can read its blocks; it is the edit
  // itself that is refused.
  EXPECT_FALSE(type(QStringLiteral("Lost")));
}

TEST_F(WritingEdits, ANewerLifecycleStepDropsTheKey) {
  Archive next = store->archive();
  Workspace canvas = Workspace::make(QStringLiteral("W"), QStringLiteral("Plans"), std::nullopt, {}, library.clock);
  next.collection.workspaces.set(canvas.id, canvas);
  const HistoryEntry created =
      historyEntryBetween(store->archive().collection, next.collection, QStringLiteral("Restore workspace"),
                          std::nullopt, library.clock.now());
  // Filed in the lifecycle scope and newer than anything under the thought, so it is next in line
  // for undo when the typing comes.
  store->transactions().commit(next, created, undoScopes::lifecycle);
  library.clock.advance(0.1);
  ASSERT_TRUE(type(QStringLiteral("O")));
  // The edit is accepted and type() did pass a key, but the step is filed without one.
  EXPECT_FALSE(steps().back().coalescingKey.has_value());
}

// Stands outside the fixture because SetUp() there writes a sound library, and this one has to be
// damaged before it is opened.
TEST(WritingEditsReadOnly, AReadOnlyLibraryRefusesEverything) {
  TemporaryLibrary library;
  library.writeDamagedLibrary();
  AppStore& store = library.open();
  ASSERT_TRUE(store.readOnly());
  EXPECT_FALSE(editExistingWriting(store, ContentRef::thought(QStringLiteral("T")), {newEmptyParagraph()},
                                   QStringLiteral("Edit text"), QStringLiteral("edit:t:T")));
  // A refused edit must not lead to a save either, which could write over the damaged library.
  EXPECT_FALSE(store.saving().scheduled());
}

} // namespace
} // namespace velmora::testing
