/*
 * Checks what choosing a search hit does to the store: what gets focused, whether the palette
 * closes and which block is asked to be revealed. The tests start with the palette open and
 * another thought focused, call openSearchResult, then read the session and the interface state. A
 * refused hit shows in what stays unchanged.
 */
#include "Velmora/store/SearchResultOpening.h"

#include "tests/Velmora/library/LibraryStoreFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

class SearchResultOpeningTest : public LibraryStoreFixture {
protected:
  // The library and the focus are prepared in opening before makeStore; from then on the tests
  // change them through the store. other is focused so that focus on garden can only come from the
  // hit.
  void SetUp() override {
    LibraryStoreFixture::SetUp();
    garden = addThoughtOf(QStringLiteral("Garden"),
                          {QStringLiteral("Garden"), QStringLiteral("roses"), QStringLiteral("tulips")});
    other = addThoughtOf(QStringLiteral("Other"), {QStringLiteral("Other")});
    opening.archive.session.focused = other;
    workspace = addWorkspace(QStringLiteral("Plans"));
    makeStore();
    store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  }
  SearchMatch hit(std::optional<ContentRef> ref, std::optional<QString> passage = std::nullopt) {
    SearchMatch match;
    match.ref = std::move(ref);
    match.passageID = std::move(passage);
    return match;
  }
  const std::optional<EditorRevealRequest>& reveal() const { return store->interface().editorReveal; }

  ContentRef garden;
  ContentRef other;
  QString workspace;
};

TEST_F(SearchResultOpeningTest, WhatEachKindOfHitOpensAndReveals) {
  struct Case {
    const char* name;
    // None stands for block 1 of garden, filled in by the loop.
    std::optional<ContentRef> ref;
    std::optional<int> passage;  // block index of the hit's passage
    std::optional<int> revealed; // block index revealed, none for no reveal
  };
  const QString roses = QStringLiteral("roses");
  const Case cases[] = {
      {"thought with a passage", garden, 2, 2},
      {"thought without a passage", garden, std::nullopt, std::nullopt},
      {"block without a passage", std::nullopt, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    // The case before has closed the palette and may have left a reveal, and either could make
    // this case pass or fail wrongly.
    store->updateInterface([](InterfaceState& ui) {
      ui.showSearch = true;
      ui.editorReveal.reset();
    });
    const std::optional<ContentRef> ref = c.ref ? c.ref : std::optional(ContentRef::block(blockOf(garden, 1)));
    const std::optional<QString> passage =
        c.passage ? std::optional(blockOf(garden, static_cast<std::size_t>(*c.passage))) : std::nullopt;
    openSearchResult(*store, context, hit(ref, passage));
    EXPECT_FALSE(store->interface().showSearch) << c.name;
    // A block hit focuses the thought holding the block; with no passage of its own, the block
    // itself is what gets revealed.
    EXPECT_EQ(store->archive().session.focused, garden) << c.name;
    if (c.revealed) {
      ASSERT_TRUE(reveal().has_value()) << c.name;
      EXPECT_EQ(reveal()->blockID, blockOf(garden, static_cast<std::size_t>(*c.revealed))) << c.name;
      EXPECT_EQ(reveal()->ref, garden) << c.name;
      EXPECT_EQ(store->interface().editorReadingTarget->blockID, reveal()->blockID) << c.name;
    } else {
      EXPECT_FALSE(reveal().has_value()) << c.name;
    }
  }
  Q_UNUSED(roses);
}

TEST_F(SearchResultOpeningTest, ChoosingTheSameHitTwiceRevealsTwice) {
  openSearchResult(*store, context, hit(garden, blockOf(garden, 1)));
  // Copied before the second opening, since reveal() reads the store's present state.
  const QString first = reveal()->id;
  openSearchResult(*store, context, hit(garden, blockOf(garden, 1)));
  // Both requests name the same block, so the id is what tells the second from the first.
  EXPECT_NE(reveal()->id, first);
}

TEST_F(SearchResultOpeningTest, AWorkspaceHitOpensTheWorkspaceWhateverElseItCarries) {
  SearchMatch match = hit(garden, blockOf(garden, 1));
  match.workspaceID = workspace;
  openSearchResult(*store, context, match);
  EXPECT_EQ(store->archive().session.workspaceID, workspace);
  EXPECT_FALSE(reveal().has_value());
}

TEST_F(SearchResultOpeningTest, RefusalsLeaveThePaletteOpen) {
  // Trashed since it was listed.
  Archive trashed = store->archive();
  Thought thought = *trashed.collection.thoughts.find(garden.rawID);
  thought.trashed = Timestamp{1};
  trashed.collection.thoughts.set(thought.id, thought);
  store->setArchive(trashed);
  openSearchResult(*store, context, hit(garden));
  EXPECT_TRUE(store->interface().showSearch);
  EXPECT_EQ(store->archive().session.focused, other);
  // A hit with neither a thought, a block nor a workspace is refused in the same way.
  openSearchResult(*store, context, hit(std::nullopt));
  EXPECT_TRUE(store->interface().showSearch);
}

TEST_F(SearchResultOpeningTest, AStayingUserOpensNothing) {
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  Archive exploring = store->archive();
  // The session is inside a workspace, so opening garden would mean leaving it, which mayLeave
  // then forbids.
  exploring.session.workspaceID = workspace;
  store->setArchive(exploring);
  mayLeave = false;
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  openSearchResult(*store, context, hit(garden, blockOf(garden, 1)));
  EXPECT_NE(store->archive().session.focused, garden);
  EXPECT_FALSE(reveal().has_value());
}

TEST_F(SearchResultOpeningTest, APassageDeletedSinceOpensTheThoughtWithoutReveal) {
  // The thought is enough to open; the missing block costs only the reveal.
  openSearchResult(*store, context, hit(garden, QStringLiteral("deleted")));
  EXPECT_EQ(store->archive().session.focused, garden);
  EXPECT_FALSE(reveal().has_value());
}

TEST_F(SearchResultOpeningTest, AStandaloneTaskOpensOnTheTaskScreen) {
  Archive withTask = store->archive();
  Block task = standaloneTaskOf(QStringLiteral("Call"));
  // The block is stored with no thought listing it, so there is no thought to focus and the task
  // screen has to open.
  withTask.collection.blocks.set(task.id, task);
  store->setArchive(withTask);
  openSearchResult(*store, context, hit(ContentRef::block(task.id)));
  EXPECT_TRUE(store->interface().browsingTasks);
  EXPECT_FALSE(reveal().has_value());
}

} // namespace
