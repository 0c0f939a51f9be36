// Suggestion rules of a canvas: which writing overlaps which, what may be
// offered from search results, and which suggested cards leave when the
// library changes.
#include "Velmora/canvas/CanvasSuggestionPolicy.h"

#include "core/model/Thought.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Thoughts A, B and C with blocks a1, a2 / b1 / c1, c2 (a heading, a
// divider and a blank paragraph among C's).
Collection suggestionLibrary() {
  Collection library;
  const auto add = [&](const QString& id, const std::vector<Block>& blocks) {
    Thought thought;
    thought.id = id;
    thought.title = id;
    for (const Block& block : blocks) {
      if (library.blockLocations)
        library.blockLocations->set(block.id, BlockLocation{id, std::int64_t(thought.blocks.size())});
      thought.blocks.push_back(block.id);
      library.blocks.set(block.id, block);
    }
    library.thoughts.set(id, thought);
  };
  add("A", {Block::make("a1", BlockKind::paragraph, "first of A"), Block::make("a2", BlockKind::paragraph, "second")});
  add("B", {Block::make("b1", BlockKind::paragraph, "only of B")});
  add("C", {Block::make("c0", BlockKind::heading2, "Heading"), Block::make("c1", BlockKind::paragraph, "one"),
            Block::make("cd", BlockKind::divider, ""), Block::make("cb", BlockKind::paragraph, " \n "),
            Block::make("c2", BlockKind::bullet, "two"), Block::make("c1", BlockKind::paragraph, "one")});
  return library;
}

ContentRef t(const char* id) { return ContentRef::thought(QString::fromLatin1(id)); }
ContentRef b(const char* id) { return ContentRef::block(QString::fromLatin1(id)); }

Card suggestedCard(ContentRef ref) {
  Card card{std::move(ref)};
  card.kept = false;
  card.suggested = true;
  return card;
}

Card keptCard(ContentRef ref) {
  Card card{std::move(ref)};
  card.kept = true;
  return card;
}

TEST(CanvasSuggestionPolicy, Overlaps) {
  Collection library = suggestionLibrary();
  struct Case {
    ContentRef a, b;
    bool overlap;
  };
  const std::vector<Case> cases{
      {t("A"), t("A"), true},  {t("A"), t("B"), false}, {b("a1"), b("a1"), true}, {b("a1"), b("a2"), false},
      {t("A"), b("a2"), true}, {b("a2"), t("A"), true}, {t("B"), b("a1"), false}, {t("X"), b("x1"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CanvasSuggestionPolicy::overlaps(c.a, c.b, library), c.overlap) << c.a.id().toStdString() << " "
                                                                             << c.b.id().toStdString();
  // A block in the Trash no longer overlaps its thought.
  library.trashBlocks.set(QStringLiteral("a2"), Timestamp{5});
  EXPECT_FALSE(CanvasSuggestionPolicy::overlaps(t("A"), b("a2"), library));
}

TEST(CanvasSuggestionPolicy, EligibilityCountsCardsExcludedAndDeclined) {
  const Collection library = suggestionLibrary();
  Workspace workspace;
  workspace.cards.push_back(keptCard(t("A")));
  workspace.excluded.insert(b("b1"));
  EXPECT_FALSE(CanvasSuggestionPolicy::isEligible(b("a1"), workspace, library));
  EXPECT_FALSE(CanvasSuggestionPolicy::isEligible(t("B"), workspace, library));
  EXPECT_TRUE(CanvasSuggestionPolicy::isEligible(t("C"), workspace, library));
  EXPECT_FALSE(CanvasSuggestionPolicy::isEligible(t("X"), workspace, library));  // not in the library
  workspace.declined.insert(t("C"));
  EXPECT_FALSE(CanvasSuggestionPolicy::isEligible(b("c1"), workspace, library));
}

TEST(CanvasSuggestionPolicy, CandidatesExpandLongThoughtsIntoSubstantiveBlocks) {
  const Collection library = suggestionLibrary();
  Workspace workspace;
  workspace.cards.push_back(keptCard(t("A")));
  const auto longC = [](const ContentRef& ref) { return ref == ContentRef::thought(QStringLiteral("C")); };
  // A is on the canvas, its block with it; B twice; C as its own paragraphs,
  // the repeated c1 once, never the heading, the divider or the blank one.
  const std::vector<ContentRef> found = CanvasSuggestionPolicy::candidates(
      {t("B"), b("a1"), t("C"), t("B"), b("c2"), t("A")}, workspace, library, longC);
  EXPECT_EQ(found, (std::vector<ContentRef>{t("B"), b("c1"), b("c2")}));
  // Without expansion a long thought stands for itself.
  EXPECT_EQ(CanvasSuggestionPolicy::candidates({t("C")}, workspace, library, {}), std::vector<ContentRef>{t("C")});
}

TEST(CanvasSuggestionPolicy, ReconcileTable) {
  struct Case {
    const char* name;
    std::vector<Card> cards;
    std::vector<ContentRef> expected;  // the cards left, in order
  };
  Card byHand = suggestedCard(t("B"));
  byHand.manuallyPlaced = true;
  Card keptSuggestion = suggestedCard(t("B"));
  keptSuggestion.kept = true;
  Card centre = suggestedCard(t("C"));
  const std::vector<Case> cases{
      {"the earlier of two duplicates stays", {suggestedCard(t("B")), suggestedCard(t("B"))}, {t("B")}},
      {"a block of a thought on the canvas goes", {keptCard(t("A")), suggestedCard(b("a1"))}, {t("A")}},
      {"a block before its thought wins", {suggestedCard(b("a1")), suggestedCard(t("A"))}, {b("a1")}},
      {"an ordinary card later in the list still counts", {suggestedCard(b("a1")), keptCard(t("A"))}, {t("A")}},
      {"missing writing goes", {suggestedCard(t("X")), suggestedCard(b("x1")), suggestedCard(t("B"))}, {t("B")}},
      {"kept, placed by hand and the centre stay",
       {keptCard(t("B")), byHand, keptSuggestion, centre, keptCard(t("C"))},
       {t("B"), t("B"), t("B"), t("C"), t("C")}},
  };
  for (const Case& c : cases) {
    Collection library = suggestionLibrary();
    Workspace workspace;
    workspace.id = QStringLiteral("W");
    workspace.center = t("C");
    workspace.cards = c.cards;
    library.workspaces.set(workspace.id, workspace);
    const bool changed = CanvasSuggestionPolicy::reconcile(library);
    std::vector<ContentRef> left;
    for (const Card& card : library.workspaces.find(QStringLiteral("W"))->cards) left.push_back(card.ref);
    EXPECT_EQ(left, c.expected) << c.name;
    EXPECT_EQ(changed, left.size() != c.cards.size()) << c.name;
  }
}

TEST(CanvasSuggestionPolicy, ExcludingOrDecliningDropsTheThoughtAndItsBlocks) {
  for (const bool declined : {false, true}) {
    Collection library = suggestionLibrary();
    Workspace workspace;
    workspace.id = QStringLiteral("W");
    workspace.cards = {suggestedCard(t("A")), suggestedCard(b("a2")), suggestedCard(t("B"))};
    (declined ? workspace.declined : workspace.excluded).insert(t("A"));
    library.workspaces.set(workspace.id, workspace);
    EXPECT_TRUE(CanvasSuggestionPolicy::reconcile(library));
    ASSERT_EQ(library.workspaces.find(QStringLiteral("W"))->cards.size(), 1u);
    EXPECT_EQ(library.workspaces.find(QStringLiteral("W"))->cards.front().ref, t("B"));
  }
}

TEST(CanvasSuggestionPolicy, ATrashedWorkspaceIsLeftAlone) {
  Collection library = suggestionLibrary();
  Workspace workspace;
  workspace.id = QStringLiteral("W");
  workspace.trashed = Timestamp{3};
  workspace.cards = {suggestedCard(t("B")), suggestedCard(t("B"))};
  library.workspaces.set(workspace.id, workspace);
  EXPECT_FALSE(CanvasSuggestionPolicy::reconcile(library));
  EXPECT_EQ(library.workspaces.find(QStringLiteral("W"))->cards.size(), 2u);
}

} // namespace
} // namespace velmora
