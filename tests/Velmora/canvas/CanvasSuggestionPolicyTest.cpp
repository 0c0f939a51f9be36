// Suggestion rules of a canvas: which writing overlaps which, what may be
// offered from search results, and which suggested cards leave when the
// library changes.
#include "Velmora/canvas/CanvasSuggestionPolicy.h"

#include "core/model/Thought.h"

#include "tests/core/history/RandomHistory.h"

#include <gtest/gtest.h>

#include <random>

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

ContentRef t(const char* id) {
  return ContentRef::thought(QString::fromLatin1(id));
}
ContentRef b(const char* id) {
  return ContentRef::block(QString::fromLatin1(id));
}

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
    EXPECT_EQ(CanvasSuggestionPolicy::overlaps(c.a, c.b, library), c.overlap)
        << c.a.id().toStdString() << " " << c.b.id().toStdString();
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
  EXPECT_FALSE(CanvasSuggestionPolicy::isEligible(t("X"), workspace, library)); // not in the library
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
  const std::vector<ContentRef> found =
      CanvasSuggestionPolicy::candidates({t("B"), b("a1"), t("C"), t("B"), b("c2"), t("A")}, workspace, library, longC);
  EXPECT_EQ(found, (std::vector<ContentRef>{t("B"), b("c1"), b("c2")}));
  // Without expansion a long thought stands for itself.
  EXPECT_EQ(CanvasSuggestionPolicy::candidates({t("C")}, workspace, library, {}), std::vector<ContentRef>{t("C")});
}

TEST(CanvasSuggestionPolicy, ReconcileTable) {
  struct Case {
    const char* name;
    std::vector<Card> cards;
    std::vector<ContentRef> expected; // the cards left, in order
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

// Suggestion cards of random writing (sometimes missing writing, sometimes
// kept or placed by hand) and declined writing on random workspaces, then
// reconciled: a library as the store holds it.
void suggestSome(Collection& library, std::mt19937& random) {
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  const auto anyRef = [&]() -> ContentRef {
    std::vector<ContentRef> refs{t("missing")};
    for (const auto& [id, thought] : library.thoughts) refs.push_back(ContentRef::thought(id));
    for (const auto& [id, block] : library.blocks) refs.push_back(ContentRef::block(id));
    return refs[std::size_t(pick(int(refs.size())))];
  };
  if (library.workspaces.size() < 3) {
    Workspace workspace = testing::workspace(QStringLiteral("W%1").arg(library.workspaces.size()));
    library.workspaces.set(workspace.id, workspace);
  }
  for (const auto& [id, stored] : library.workspaces) {
    Workspace workspace = stored;
    for (int n = pick(4); n > 0; --n) {
      Card card = suggestedCard(anyRef());
      card.kept = pick(6) == 0;
      if (pick(6) == 0) card.manuallyPlaced = true;
      workspace.cards.push_back(std::move(card));
    }
    if (pick(4) == 0) workspace.declined.insert(anyRef());
    library.workspaces.set(id, std::move(workspace));
  }
  CanvasSuggestionPolicy::reconcile(library);
}

// Edits the random editor does not make, without bringing the location
// index up to date: a block unlisted or listed by a second thought (its
// entry then names a thought that may not list it), an entry lost, a
// thought trashed or restored.
void editBehindTheIndex(Collection& library, std::mt19937& random) {
  const auto pick = [&](int n) { return int(random() % unsigned(n)); };
  std::vector<QString> thoughts;
  for (const auto& [id, thought] : library.thoughts) thoughts.push_back(id);
  if (thoughts.empty()) return;
  Thought edited = *library.thoughts.find(thoughts[std::size_t(pick(int(thoughts.size())))]);
  const Thought& other = *library.thoughts.find(thoughts[std::size_t(pick(int(thoughts.size())))]);
  switch (pick(4)) {
  case 0:
    if (!edited.blocks.empty()) edited.blocks.erase(edited.blocks.begin() + pick(int(edited.blocks.size())));
    break;
  case 1:
    if (!other.blocks.empty()) edited.blocks.push_back(other.blocks[std::size_t(pick(int(other.blocks.size())))]);
    break;
  case 2:
    if (!edited.blocks.empty())
      library.blockLocations->remove(edited.blocks[std::size_t(pick(int(edited.blocks.size())))]);
    break;
  default: edited.trashed = edited.trashed ? std::nullopt : std::optional(Timestamp{double(pick(99))});
  }
  library.thoughts.set(edited.id, std::move(edited));
}

// Judging again only what an edit touched gives what judging every
// workspace gives, across random edits of writing, trash and canvases.
TEST(CanvasSuggestionPolicy, ReconcilingAChangeEqualsReconcilingEverything) {
  int drops = 0;
  for (unsigned seed = 1; seed <= 100; ++seed) {
    testing::RandomEditor editor(seed);
    std::mt19937 random(seed);
    Collection before = editor.start();
    for (int step = 0; step < 40; ++step) {
      suggestSome(before, random);
      Collection after = random() % 2 ? editor.next(before) : before;
      for (int n = int(random() % 4); n > 0; --n) editBehindTheIndex(after, random);
      Collection everything = after;
      const bool changed = CanvasSuggestionPolicy::reconcile(everything);
      Collection followed = after;
      EXPECT_EQ(CanvasSuggestionPolicy::reconcile(before, followed), changed) << seed << " " << step;
      ASSERT_TRUE(followed == everything) << "seed " << seed << " step " << step;
      drops += changed;
      before = std::move(everything);
    }
  }
  EXPECT_GT(drops, 100); // the edits did move suggestions
}

} // namespace
} // namespace velmora
