// Readings on the real canvas, offscreen, with a model service on
// 127.0.0.1: a long card shows the model's overview once the canvas has
// paused, a failed reading offers "Retry overview", which reads again, and
// an edit of one card asks about that card alone.
#include "tests/Velmora/shell/ShellStoreFixture.h"

#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/controls/FloatingControlBar.h"
#include "Velmora/intelligence/CanvasReadings.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/NetworkModelTransport.h"

#include "tests/Velmora/shell/ServerIntelligenceNeighbours.h"
#include "tests/support/ModelTestServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace velmora::testing {
namespace {

// The model's answer: an overview naming the first passage it was given.
ModelTestServer::Reply overviewReply(const ModelTestServer::Request& request) {
  const QJsonObject input =
      QJsonDocument::fromJson(request.json().value(QStringLiteral("input")).toString().toUtf8()).object();
  const QJsonObject first = input.value(QStringLiteral("passages")).toArray().first().toObject();
  const QJsonObject answer{{"overview", QStringLiteral("Overview of ") + first.value("text").toString()},
                           {"supportingBlockIDs", QJsonArray{first.value("id")}},
                           {"focusBlockID", QJsonValue::Null}};
  return ModelTestServer::responsesReply({QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact))});
}

class CanvasReadingsEndToEnd : public ShellStoreFixture {
protected:
  void SetUp() override {
    ShellStoreFixture::SetUp();
    // Made once the application exists, so its socket is watched.
    server = std::make_unique<ModelTestServer>();
    server->setHandler([this](const ModelTestServer::Request& request) {
      return request.path.endsWith("/responses") ? overviewReply(request) : server->defaultReply(request);
    });
    auto made = std::make_unique<ServerIntelligenceNeighbours>(*server, delays);
    modelNeighbours = made.get();
    neighbours = std::move(made);
  }
  void TearDown() override {
    canvas.reset();
    ShellStoreFixture::TearDown();
  }

  // Two long thoughts and a short one on workspace "W", shown.
  void open() {
    openStore();
    canvas = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light,
                                               CanvasSessions{intelligence, nullptr, nullptr});
    canvas->resize(1200, 700);
    canvas->show();
    // The cards show once the workspace's readings are prepared.
    ASSERT_TRUE(spinUntil([&] { return canvas->readingsPrepared(); }));
    settle();
  }

  // The library and its store, with the model's key in use.
  void openStore() {
    LibraryOpening opening = libraryOf({"Short"});
    Collection& library = opening.archive.collection;
    std::vector<Card> cards;
    for (const QString& name : {QStringLiteral("Alpha"), QStringLiteral("Beta")}) {
      std::vector<Block> blocks;
      for (int i = 1; i <= 7; ++i) {
        Block block = newEmptyParagraph();
        block.text = name + QStringLiteral(" thinks about step %1.").arg(i);
        blocks.push_back(block);
      }
      cards.push_back(Card{addThought(library, name, blocks, clock.now()), double(cards.size()) * 360, 0, true});
    }
    cards.push_back(Card{ContentRef::thought(thoughtIn(library, "Short")), 720, 0, true});
    Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Moving"), std::nullopt, cards, clock);
    workspace.manualTitle = true;
    workspace.saved = true;
    library.workspaces.set(workspace.id, workspace);
    opening.archive.session = AppSession{std::nullopt, QStringLiteral("W"), true};
    makeStore(std::move(opening));
    intelligence = modelNeighbours->intelligence;
    ASSERT_NE(intelligence, nullptr);
    ASSERT_TRUE(spinUntil([&] { return intelligence->configured(); }));
  }

  static QString thoughtIn(const Collection& library, const QString& title) {
    for (const auto& [id, thought] : library.thoughts)
      if (thought.title == title) return id;
    return {};
  }
  ContentRef ref(const QString& title) const { return ContentRef::thought(thoughtTitled(title)); }
  int readingRequests() const { return server->count("/v1/responses"); }
  const CanvasCardFace& face(const QString& title) const { return *canvas->cardFace(ref(title)); }
  CanvasReadings& readings() { return intelligence->canvasReadings(); }
  // The batch is ready and the canvas waits out its pause.
  void awaitPrepared() {
    ASSERT_TRUE(spinUntil([&] { return readings().isPrepared(*store->archive().collection.workspaces.find("W")); }));
    settle();
  }

  std::unique_ptr<ModelTestServer> server;
  ServerIntelligenceNeighbours* modelNeighbours = nullptr;
  Intelligence* intelligence = nullptr;
  std::unique_ptr<WorkspaceCanvas> canvas;
};

// The canvas shows only its colour until the workspace's readings are
// prepared, so no card changes under the reader as its title, passage or
// overview arrive; a canvas made again for a prepared workspace shows at once.
TEST_F(CanvasReadingsEndToEnd, CardsShowOnceTheReadingsArePrepared) {
  openStore();
  ASSERT_FALSE(readings().isPrepared(*store->archive().collection.workspaces.find("W")));
  canvas = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light,
                                             CanvasSessions{intelligence, nullptr, nullptr});
  canvas->resize(1200, 700);
  canvas->show();
  EXPECT_FALSE(canvas->readingsPrepared());
  EXPECT_TRUE(canvas->scene().displayed().empty());
  EXPECT_EQ(canvas->cardFace(ref("Alpha")), nullptr);
  EXPECT_FALSE(canvas->emptyState()->isVisible()) << "an unprepared canvas is not an empty one";
  EXPECT_FALSE(canvas->zoomBar()->isVisible());
  const QImage waiting = canvas->grab().toImage();
  EXPECT_EQ(waiting.pixelColor(600, 350), paletteColor(PaletteColor::canvas, Appearance::light));
  // A click meanwhile selects nothing and moves nothing.
  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 350));
  EXPECT_FALSE(store->interface().selectedCard);

  ASSERT_TRUE(spinUntil([&] { return canvas->readingsPrepared(); }));
  EXPECT_EQ(canvas->scene().displayed().size(), 3u);
  ASSERT_NE(canvas->cardFace(ref("Alpha")), nullptr);
  EXPECT_TRUE(canvas->zoomBar()->isVisible());
  EXPECT_EQ(readingRequests(), 0) << "the overviews are read after the pause";

  canvas = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light,
                                             CanvasSessions{intelligence, nullptr, nullptr});
  EXPECT_TRUE(canvas->readingsPrepared());
  EXPECT_EQ(canvas->scene().displayed().size(), 3u);
}

TEST_F(CanvasReadingsEndToEnd, ALongCardShowsTheModelsOverviewAfterThePause) {
  open();
  awaitPrepared();
  EXPECT_EQ(face("Alpha").status, QString());
  delays.advance(std::chrono::milliseconds(649));
  settle();
  EXPECT_EQ(readingRequests(), 0);
  delays.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(spinUntil([&] { return face("Beta").overview.has_value(); }));
  EXPECT_EQ(readingRequests(), 2); // the short thought is shown as it is
  EXPECT_EQ(face("Alpha").overview, QStringLiteral("Overview of Alpha thinks about step 1."));
  EXPECT_EQ(face("Alpha").status, QStringLiteral("\u2726 Overview"));
  EXPECT_FALSE(face("Short").overview);
  EXPECT_FALSE(canvas->cardButtonViewRect(ref("Alpha"), CardButton::retry));

  // The overview reads as what it is, with where it comes from as its help.
  const std::vector<CanvasCardText> texts = canvas->cardTexts(ref("Alpha"));
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.front().kind, CanvasCardText::Kind::overview);
  EXPECT_EQ(texts.front().name, QStringLiteral("Generated overview. Overview of Alpha thinks about step 1."));
  EXPECT_EQ(texts.front().help,
            QStringLiteral("Generated from the original writing. Open the thought to read the source."));
  EXPECT_EQ(canvas->cardTexts(ref("Short")).front().kind, CanvasCardText::Kind::preview);
}

TEST_F(CanvasReadingsEndToEnd, AFailedReadingOffersRetryWhichReadsAgain) {
  server->queue(ModelTestServer::Reply::json(503, QJsonObject{}));
  open();
  awaitPrepared();
  delays.advance(std::chrono::milliseconds(650));
  ASSERT_TRUE(spinUntil([&] { return face("Beta").overview.has_value(); }));
  EXPECT_EQ(face("Alpha").failure, modelTexts::serviceUnavailable(503));
  EXPECT_FALSE(face("Alpha").overview);
  const std::optional<QRectF> retry = canvas->cardButtonViewRect(ref("Alpha"), CardButton::retry);
  ASSERT_TRUE(retry);

  QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, retry->center().toPoint());
  ASSERT_TRUE(spinUntil([&] { return face("Alpha").overview.has_value(); }));
  EXPECT_EQ(readingRequests(), 3);
  EXPECT_FALSE(face("Alpha").failure);
}

TEST_F(CanvasReadingsEndToEnd, AnEditAsksAboutTheEditedCardAlone) {
  open();
  awaitPrepared();
  delays.advance(std::chrono::milliseconds(650));
  ASSERT_TRUE(spinUntil([&] { return face("Alpha").overview && face("Beta").overview; }));
  ASSERT_EQ(readingRequests(), 2);

  rewriteFirstBlock(QStringLiteral("Beta"), QStringLiteral("Beta changed its mind."));
  settle();
  awaitPrepared();
  delays.advance(std::chrono::milliseconds(650));
  ASSERT_TRUE(
      spinUntil([&] { return readingRequests() == 3 && !readings().loading().contains("W/" + ref("Beta").id()); }));
  ASSERT_TRUE(spinUntil([&] { return face("Beta").overview == QStringLiteral("Overview of Beta changed its mind."); }));
  const QJsonObject input =
      QJsonDocument::fromJson(server->requests().back().json().value("input").toString().toUtf8()).object();
  EXPECT_EQ(input.value("passages").toArray().first().toObject().value("text").toString(),
            QStringLiteral("Beta changed its mind."));
  EXPECT_EQ(face("Alpha").overview, QStringLiteral("Overview of Alpha thinks about step 1."));
  settle();
  EXPECT_EQ(readingRequests(), 3);
}

} // namespace
} // namespace velmora::testing
