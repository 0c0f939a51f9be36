// What a canvas shows: visible and displayed cards, lines between shown
// cards only (as cards come and go), and what lies under a point; the preview's blocks, card titles
// and the workspace summary.
#include "Velmora/canvas/scene/CanvasScene.h"
#include "Velmora/canvas/CanvasCardPresentation.h"
#include "Velmora/canvas/CanvasPreviewContent.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Thoughts "A" to "F", each one paragraph "Words of X"; "E" is in the Trash.
class CanvasSceneTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) {
      const QString id = QString::fromLatin1(name);
      Thought thought;
      thought.id = id;
      thought.title = QStringLiteral("Title ") + id;
      thought.titleIsUserChosen = true;
      thought.blocks = {QStringLiteral("p") + id};
      library.blocks.set(QStringLiteral("p") + id,
                         Block::make(QStringLiteral("p") + id, BlockKind::paragraph, QStringLiteral("Words of ") + id));
      if (id == QLatin1String("E")) thought.trashed = Timestamp{};
      library.thoughts.set(id, thought);
    }
  }

  static ContentRef t(const char* id) { return ContentRef::thought(QString::fromLatin1(id)); }
  static Card card(const char* id, double x, double y, bool kept = true) {
    Card result;
    result.ref = t(id);
    result.x = x;
    result.y = y;
    result.kept = kept;
    result.manuallyPlaced = true;
    return result;
  }
  void connect(const char* a, const char* b, std::optional<bool> manual = std::nullopt) {
    Connection connection{t(a), t(b), manual};
    library.connections.set(connection.id(), connection);
  }

  void retitle(const char* title) {
    Thought thought = *library.thoughts.find(QStringLiteral("B"));
    thought.title = QString::fromLatin1(title);
    library.thoughts.set(thought.id, thought);
  }

  Collection library;
};

TEST_F(CanvasSceneTest, ShowsAvailableCardsOnceAndLinesBetweenShownCardsInIdOrder) {
  Workspace workspace;
  workspace.cards = {card("C", 400, 0), card("A", 0, 0), card("E", 0, 400), card("A", 900, 900), card("B", 0, 600)};
  connect("A", "C");
  connect("A", "B");
  connect("A", "E"); // trashed end: no line
  connect("C", "F"); // F is not on the workspace
  CanvasScene scene;
  EXPECT_TRUE(scene.update(workspace, library, {}));
  ASSERT_EQ(scene.visible().size(), 3u);
  EXPECT_EQ(scene.visible()[1].x, 0); // the first card of A wins
  ASSERT_EQ(scene.edges().size(), 2u);
  EXPECT_EQ(scene.edges()[0].connection.id(), Connection::idBetween(t("A"), t("B")));
  EXPECT_EQ(scene.edges()[1].start, QPointF(0, 0));
  EXPECT_EQ(scene.edges()[1].end, QPointF(400, 0));

  // Nothing changed: nothing to redraw. A new connection follows by its difference.
  EXPECT_FALSE(scene.update(workspace, library, {}));
  connect("B", "C");
  EXPECT_TRUE(scene.update(workspace, library, {}));
  EXPECT_EQ(scene.edges().size(), 3u);
  library.connections.remove(Connection::idBetween(t("A"), t("C")));
  EXPECT_TRUE(scene.update(workspace, library, {}));
  EXPECT_EQ(scene.edges().size(), 2u);

  // Lines are followed among the shown cards only: a card that comes shows
  // the lines it already had, one that goes takes its lines, and they come
  // back with it.
  workspace.cards.push_back(card("F", 800, 0));
  EXPECT_TRUE(scene.update(workspace, library, {}));
  EXPECT_EQ(scene.edges().size(), 3u) << "C to F";
  const std::vector<Card> withB = workspace.cards;
  std::erase_if(workspace.cards, [](const Card& shown) { return shown.ref == t("B"); });
  EXPECT_TRUE(scene.update(workspace, library, {}));
  EXPECT_EQ(scene.edges().size(), 1u) << "only C to F";
  workspace.cards = withB;
  EXPECT_TRUE(scene.update(workspace, library, {}));
  EXPECT_EQ(scene.edges().size(), 3u);
}

TEST_F(CanvasSceneTest, CardsCoverLinesAndTheSelectedLineIsFoundFirst) {
  Workspace workspace;
  workspace.cards = {card("A", 0, 0), card("B", 1000, 0), card("C", 1000, 40)};
  connect("A", "B");
  connect("A", "C");
  CanvasScene scene;
  scene.update(workspace, library, {});
  const CanvasDragState idle;
  // Under card A (300 × 210 about the origin) no line is found.
  EXPECT_EQ(scene.connectionAt(QPointF(100, 0), 1, std::nullopt, idle), std::nullopt);
  // Where both lines run close together the first in order wins, unless the
  // other is selected.
  const QString ac = Connection::idBetween(t("A"), t("C"));
  EXPECT_EQ(scene.connectionAt(QPointF(160, 2), 1, std::nullopt, idle)->id(), Connection::idBetween(t("A"), t("B")));
  EXPECT_EQ(scene.connectionAt(QPointF(160, 2), 1, ac, idle)->id(), ac);
  EXPECT_EQ(scene.connectionAt(QPointF(500, 300), 1, std::nullopt, idle), std::nullopt);

  // A dragged card's rectangle and lines are hit where they are drawn.
  CanvasDragState drag;
  drag.update(scene.displayed()[1], QPointF(0, 0), QPointF(0, 500), CanvasViewport{}, QSizeF(800, 600));
  EXPECT_EQ(scene.cardAt(QPointF(1000, 500), std::nullopt, drag)->ref, t("B"));
  EXPECT_EQ(scene.cardAt(QPointF(1000, -90), std::nullopt, drag), nullptr);
  EXPECT_EQ(scene.connectionAt(QPointF(500, 250), 1, std::nullopt, drag)->id(), Connection::idBetween(t("A"), t("B")));
  // The selected card lies over the others.
  EXPECT_EQ(scene.cardAt(QPointF(1000, 30), std::nullopt, idle)->ref, t("C"));
  EXPECT_EQ(scene.cardAt(QPointF(1000, 30), t("B"), idle)->ref, t("B"));
}

TEST_F(CanvasSceneTest, PreviewShowsAtMostTwelveBlocksAndSkipsTrashedOnes) {
  Thought long_ = *library.thoughts.find(QStringLiteral("A"));
  long_.blocks.clear();
  for (int i = 0; i < 14; ++i) {
    const QString id = QStringLiteral("L%1").arg(i);
    library.blocks.set(id, Block::make(id, BlockKind::paragraph, QString::number(i)));
    long_.blocks.push_back(id);
  }
  library.trashBlocks.set(QStringLiteral("L0"), Timestamp{});
  long_.blocks.push_back(QStringLiteral("missing"));
  library.thoughts.set(long_.id, long_);
  CanvasPreviewContent content = CanvasPreviewContent::of(t("A"), library);
  EXPECT_EQ(content.blocks.size(), 12u);
  EXPECT_EQ(content.blocks.front().text, QStringLiteral("1"));
  EXPECT_TRUE(content.hasMore);
  library.trashBlocks.set(QStringLiteral("L13"), Timestamp{});
  EXPECT_FALSE(CanvasPreviewContent::of(t("A"), library).hasMore); // exactly twelve left
  EXPECT_EQ(CanvasPreviewContent::of(ContentRef::block(QStringLiteral("pB")), library).blocks.size(), 1u);
  EXPECT_TRUE(CanvasPreviewContent::of(ContentRef::block(QStringLiteral("gone")), library).blocks.empty());

  const Block empty = Block::make(QStringLiteral("x"), BlockKind::paragraph, QString());
  const Block words = Block::make(QStringLiteral("w"), BlockKind::paragraph, QStringLiteral("w"));
  EXPECT_EQ(CanvasPreviewContent::fromPrepared({words, empty, words, empty, empty}).blocks.size(), 3u);
  EXPECT_EQ(CanvasPreviewContent::fromPrepared({empty, empty}).blocks.size(), 1u);
}

TEST_F(CanvasSceneTest, TitlesThatRepeatTheFirstLineAreLeftOut) {
  EXPECT_EQ(CanvasCardPresentation::title(t("B"), library), QStringLiteral("Title B"));
  retitle("  words   OF b ");
  EXPECT_EQ(CanvasCardPresentation::title(t("B"), library), std::nullopt);
  retitle("Words of C");
  EXPECT_EQ(CanvasCardPresentation::title(t("B"), library), QStringLiteral("Words of C"));
  EXPECT_EQ(CanvasCardPresentation::title(ContentRef::block(QStringLiteral("pB")), library), std::nullopt);
}

TEST_F(CanvasSceneTest, SummaryCountsAvailableCardsByKind) {
  Workspace workspace;
  workspace.saved = true;
  workspace.cards = {card("A", 0, 0),        card("B", 0, 0),        card("C", 0, 0),
                     card("D", 0, 0, false), card("F", 0, 0, false), card("E", 0, 0)};
  EXPECT_EQ(CanvasCardPresentation::workspaceSummary(workspace, library),
            QStringLiteral("3 in workspace · 2 previews"));
  workspace.saved = false;
  workspace.curated = true;
  workspace.cards.resize(1);
  EXPECT_EQ(CanvasCardPresentation::workspaceSummary(workspace, library), QStringLiteral("New workspace · 1 added"));
  workspace.curated = false;
  workspace.cards.push_back(card("D", 0, 0, false));
  EXPECT_EQ(CanvasCardPresentation::workspaceSummary(workspace, library),
            QStringLiteral("Exploring connections · 1 preview"));
}

} // namespace
} // namespace velmora
