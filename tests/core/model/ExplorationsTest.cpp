/*
 * Builds small libraries of thoughts and connections and checks the workspace opened around one
 * piece of content. The fixture's helpers fill a single Collection; linked reads the other ends of
 * the centre's connections from it in a fixed order, and exploration turns that order into cards
 * placed by explorationRingPosition. A change in the sort order therefore also moves cards on the
 * canvas.
 */
#include "core/model/Explorations.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

struct ExplorationFixture : ::testing::Test {
  Collection library;

  // The thought gets one paragraph whose id is the thought's id plus "-b". Tests name blocks by
  // that pattern: "Z" gives the block "Z-b" with the text "Body of Z".
  ContentRef addThought(const QString& id, const QString& title, bool trashed = false) {
    Thought thought;
    thought.id = id;
    thought.title = title;
    thought.titleIsUserChosen = true;
    if (trashed) thought.trashed = Timestamp{1};
    const QString blockID = id + "-b";
    thought.blocks.push_back(blockID);
    library.blocks.set(blockID, Block::make(blockID, BlockKind::paragraph, "Body of " + id));
    library.thoughts.set(id, thought);
    return ContentRef::thought(id);
  }

  // The ends are stored in the order given, so a test can put the centre first or second.
  void connectRefs(const ContentRef& a, const ContentRef& b, std::optional<bool> manual = std::nullopt) {
    library.connections.set(Connection::idBetween(a, b), Connection{a, b, manual, std::nullopt});
  }
};

TEST_F(ExplorationFixture, LinkedListsAvailableOtherEndsByCodePoint) {
  const ContentRef centre = addThought("R", "Centre");
  const ContentRef lower = addThought("A", "apple");
  const ContentRef upper = addThought("Z", "Zebra");
  const ContentRef accented = addThought("E", QStringLiteral("\u00C9clair"));
  const ContentRef trashed = addThought("T", "Trashed", true);
  const ContentRef block = ContentRef::block("Z-b");
  connectRefs(centre, lower);
  connectRefs(upper, centre, false); // reference-only, centre as the second end
  connectRefs(centre, accented);
  connectRefs(centre, trashed);
  connectRefs(centre, ContentRef::thought("missing"));
  connectRefs(centre, block);
  connectRefs(lower, upper); // does not touch the centre
  // Equal names: by connection id.
  const ContentRef same2 = addThought("S2", "Same");
  const ContentRef same1 = addThought("S1", "Same");
  connectRefs(same2, centre);
  connectRefs(centre, same1);

  // Capitals sort before small letters, and accented letters come last: "Body of Z" (B, 0x42),
  // "Same" (S, 0x53), "Zebra" (Z, 0x5A), "apple" (a, 0x61), "Éclair" (É, 0xC9). The trashed and
  // the missing end are left out, while a reference-only connection counts like the others.
  EXPECT_EQ(linked(library, centre), (std::vector<ContentRef>{block, same1, same2, upper, lower, accented}));
  EXPECT_TRUE(linked(library, ContentRef::thought("nothing")).empty());
}

TEST(Explorations, RingPositions) {
  struct Case {
    int position;
    double x, y;
  };
  // Six places fill a ring, 60 degrees apart, on an ellipse with half axes 470 and 340 that grows
  // by the same amount per ring. Position 7 is the second place of ring two: x = 940 * cos 60 =
  // 470, y = 680 * sin 60 = 588.897.
  const Case cases[] = {{0, 470, 0},        {1, 235, 294.449}, {2, -235, 294.449}, {3, -470, 0}, {4, -235, -294.449},
                        {5, 235, -294.449}, {6, 940, 0},       {7, 470, 588.897},  {12, 1410, 0}};
  for (const Case& c : cases) {
    const CanvasPoint at = explorationRingPosition(c.position);
    EXPECT_NEAR(at.x, c.x, 1e-3) << c.position;
    EXPECT_NEAR(at.y, c.y, 1e-3) << c.position;
  }
}

TEST_F(ExplorationFixture, ExplorationCentresTheContentAndRingsItsLinks) {
  // The spaces around the title must be gone from the workspace title.
  const ContentRef centre = addThought("R", " Centre ");
  std::vector<ContentRef> others;
  for (int i = 0; i < 7; ++i) {
    others.push_back(addThought(QStringLiteral("L%1").arg(i), QStringLiteral("Link %1").arg(i)));
    connectRefs(centre, others.back());
  }
  const Workspace workspace = exploration(library, centre, Timestamp{42}, "W");

  Workspace expected;
  expected.id = "W";
  expected.title = "Centre";
  expected.center = centre;
  expected.opened = Timestamp{42};
  // The centre takes the first card, at the origin, so the link at ring position i is card i + 1.
  expected.cards.push_back(Card{centre, 0, 0, true, false, std::nullopt, std::nullopt, std::nullopt});
  for (int i = 0; i < 7; ++i) {
    const CanvasPoint at = explorationRingPosition(i);
    expected.cards.push_back(
        Card{others[size_t(i)], at.x, at.y, false, false, std::nullopt, std::nullopt, std::nullopt});
  }
  EXPECT_EQ(workspace, expected);
  // Card 7 holds ring position 6, the first place of the second ring.
  EXPECT_EQ(workspace.cards[7].x, 940);
  EXPECT_EQ(workspace.cards[7].y, 0);
}

TEST_F(ExplorationFixture, ExplorationOfABlockOrLonelyContent) {
  addThought("R", "Centre");
  const Workspace lonely = exploration(library, ContentRef::thought("R"), Timestamp{1});
  EXPECT_EQ(lonely.cards.size(), 1u);
  EXPECT_EQ(lonely.title, "Centre");
  // With no id passed in, one is made: 36 characters, the length of a UUID with hyphens and no
  // braces.
  EXPECT_EQ(lonely.id.size(), 36);

  const Workspace ofBlock = exploration(library, ContentRef::block("R-b"), Timestamp{1});
  // A block lends the workspace no title, although this one has text.
  EXPECT_EQ(ofBlock.title, "Untitled workspace");
  EXPECT_EQ(ofBlock.center, ContentRef::block("R-b"));
}

} // namespace
