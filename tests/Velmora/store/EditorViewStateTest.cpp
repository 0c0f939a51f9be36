// The view state the store keeps for editors besides reading positions:
// folded toggles per writing (saved with the library, toggles only, no
// entry without folds) and the outline panel (shown or hidden, the heading
// each editor's reader is in).
#include "StoreTestSupport.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/store/EditorOutline.h"
#include "Velmora/store/FoldedBlocks.h"
#include "Velmora/store/PreferenceKeys.h"

#include "core/model/ContentReplacement.h"

namespace velmora::testing {
namespace {

// An open editor as the store sees it: what it was asked.
class NotedEditor final : public QuietEditor {
public:
  void keepPlaceAcrossRelayout() override { ++kept; }
  void closeFindBar(bool restoring, bool focus) override { closed.emplace_back(restoring, focus); }
  int kept = 0;
  std::vector<std::pair<bool, bool>> closed;
};

class EditorViewState : public ::testing::Test {
protected:
  void SetUp() override {
    Archive stored;
    const Timestamp now = library.clock.now();
    thought = addThought(stored.collection, QStringLiteral("Folds"),
                         {Block::make("T1", BlockKind::toggle, "one"),
                          Block::make("c", BlockKind::paragraph, "child", {}, false, 1),
                          Block::make("T2", BlockKind::toggle, "two"), Block::make("P", BlockKind::paragraph, "plain")},
                         now);
    other =
        addThought(stored.collection, QStringLiteral("Other"), {Block::make("T3", BlockKind::toggle, "three")}, now);
    stored.session = AppSession{thought, std::nullopt, false};
    stored.activity = ActivityLedger{ActivityPolicy::fresh(now, true), std::nullopt, {}};
    library.writeLibrary(stored);
    store = &library.open();
  }

  const std::optional<LibraryPresentation::FoldedBlocks>& savedFolds() const {
    return store->viewports().presentation().foldedBlocks;
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef thought;
  ContentRef other;
};

TEST_F(EditorViewState, FoldsAreSavedUnderTheWritingsKeyAndOnlyToggles) {
  const std::int64_t revision = store->saving().revision();
  rememberEditorFolds(*store, {"T1", "P", "gone"}, thought);
  ASSERT_TRUE(savedFolds());
  const std::set<QString>* saved = savedFolds()->find("t:" + thought.rawID);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(*saved, std::set<QString>{"T1"});
  EXPECT_EQ(foldedBlocks(*store, thought), QSet<QString>{"T1"});
  EXPECT_EQ(store->saving().revision(), revision + 1);
  EXPECT_TRUE(store->saving().scheduled());
  // The same folds again change nothing.
  rememberEditorFolds(*store, {"T1"}, thought);
  EXPECT_EQ(store->saving().revision(), revision + 1);

  // Unfolding the last toggle of a writing removes its entry; the last
  // entry takes the record with it.
  rememberEditorFolds(*store, {"T3"}, other);
  rememberEditorFolds(*store, {}, thought);
  EXPECT_EQ(savedFolds()->find("t:" + thought.rawID), nullptr);
  rememberEditorFolds(*store, {}, other);
  EXPECT_FALSE(savedFolds().has_value());

  // Saved folds of a block that stopped being a toggle are not read.
  rememberEditorFolds(*store, {"T1", "T2"}, thought);
  Archive next = store->archive();
  Block changed = *next.collection.blocks.find("T2");
  changed.kind = BlockKind::paragraph;
  next.collection.blocks.set("T2", changed);
  store->setArchive(next);
  EXPECT_EQ(foldedBlocks(*store, thought), QSet<QString>{"T1"});
}

TEST_F(EditorViewState, NoFoldsAreSavedWhileReadOnlyOrForUnavailableWriting) {
  store->saving().hold();
  rememberEditorFolds(*store, {"T1"}, thought);
  EXPECT_FALSE(savedFolds().has_value());
  store->saving().release();
  rememberEditorFolds(*store, {"T1"}, ContentRef::thought("missing"));
  EXPECT_FALSE(savedFolds().has_value());
}

TEST_F(EditorViewState, TogglingTheOutlineKeepsEditorsInPlaceAndMovesTheKeyboard) {
  NotedEditor editor;
  store->editors().add(&editor);
  ASSERT_FALSE(store->interface().showEditorOutline);
  const QString token = store->interface().editorFocusToken;

  toggleEditorOutline(*store);
  EXPECT_TRUE(store->interface().showEditorOutline);
  EXPECT_TRUE(store->interface().outlineFocusRequested);
  EXPECT_EQ(editor.kept, 1);
  EXPECT_EQ(store->interface().editorFocusToken, token);
  EXPECT_EQ(store->preferences().value(preferenceKeys::editorOutlineVisible).toBool(), true);

  toggleEditorOutline(*store);
  EXPECT_FALSE(store->interface().showEditorOutline);
  EXPECT_FALSE(store->interface().outlineFocusRequested);
  EXPECT_EQ(editor.kept, 2);
  // Hidden again, the editor is asked to take the keyboard back.
  EXPECT_NE(store->interface().editorFocusToken, token);
  store->editors().remove(&editor);
}

TEST_F(EditorViewState, CurrentHeadingsArePublishedPerEditor) {
  int published = 0;
  QObject::connect(store, &AppStore::outlineChanged, store, [&] { ++published; });
  publishCurrentHeading(*store, thought, QStringLiteral("H"));
  publishCurrentHeading(*store, thought, QStringLiteral("H"));
  EXPECT_EQ(currentHeading(*store, thought), "H");
  EXPECT_EQ(currentHeading(*store, other), std::nullopt);
  EXPECT_EQ(published, 1);
  publishCurrentHeading(*store, thought, std::nullopt);
  EXPECT_TRUE(store->interface().editorCurrentHeadings.empty());
  EXPECT_EQ(published, 2);
}

TEST_F(EditorViewState, RecordingAPlaceClosesFindBarsPuttingBackWhatTheySaved) {
  NotedEditor editor;
  store->editors().add(&editor);
  navigationLocation(*store);
  EXPECT_EQ(editor.closed, (std::vector<std::pair<bool, bool>>{{true, false}}));
  store->editors().remove(&editor);
}

} // namespace
} // namespace velmora::testing
