// Related writing on the real canvas and toolbar, offscreen, with a model
// service on 127.0.0.1: once the index is ready and the canvas has been
// quiet for four seconds the toolbar offers "2 suggestions", a click places
// two suggested cards with their reasons, and a failed search shows
// "Suggestions unavailable" with Retry and Dismiss, the canvas unchanged.
//
// VELMORA_DISCOVERY_SCREENSHOT names a folder to keep pictures of the
// toolbar and the canvas in (offered, placed, failed).
#include "tests/Velmora/shell/ShellStoreFixture.h"

#include "Velmora/canvas/views/WorkspaceCanvas.h"
#include "Velmora/canvas/views/WorkspaceSuggestionControls.h"
#include "Velmora/controls/ControlButton.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/NetworkModelTransport.h"
#include "Velmora/intelligence/StoreWorkspaceDiscovery.h"
#include "Velmora/shell/WindowToolbar.h"

#include "tests/Velmora/shell/ServerIntelligenceNeighbours.h"
#include "tests/support/ModelTestServer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// The real intelligence object over the test server, its key given at
// start, and the store's real discovery.
class DiscoveryNeighbours final : public ServerIntelligenceNeighbours {
public:
  using ServerIntelligenceNeighbours::ServerIntelligenceNeighbours;
  // Ownership goes to the caller and a plain pointer stays behind, so that tests can drive the
  // same discovery the store uses. It is good for as long as the store keeps the object.
  std::unique_ptr<WorkspaceDiscoverySeam> makeWorkspaceDiscovery(AppStore& store,
                                                                 std::chrono::milliseconds delay) override {
    auto made = makeStoreWorkspaceDiscovery(store, intelligence, delay);
    discovery = made.get();
    return made;
  }
  // Null until the store has asked for its discovery.
  WorkspaceDiscovery* discovery = nullptr;
};

// The query lies along the first axis and all writing close to it.
ModelTestServer::Reply embeddingsAlongTheQuery(const ModelTestServer::Request& request) {
  QJsonArray data;
  const QStringList texts = request.inputs();
  // Each input gets one vector under its own index, which is how the service's answers are matched
  // to the texts sent.
  for (int i = 0; i < texts.size(); ++i) {
    // The opening words tell the query from the writing. The cosine between the two vectors is 0.9
    // / √0.82, about 0.99, so every piece of writing counts as closely related.
    const bool query = texts[i].startsWith(QStringLiteral("User purpose: "));
    data.append(QJsonObject{
        {QStringLiteral("object"), QStringLiteral("embedding")},
        {QStringLiteral("index"), i},
        {QStringLiteral("embedding"), query ? QJsonArray{1.0, 0.0, 0.0, 0.0} : QJsonArray{0.9, 0.1, 0.0, 0.0}}});
  }
  return ModelTestServer::Reply::json(
      200, QJsonObject{{QStringLiteral("object"), QStringLiteral("list")}, {QStringLiteral("data"), data}});
}

// The path is not enough, since naming requests use it too, so the opening of the instructions
// decides. If that wording changes, the requests are answered with 503 and no longer counted.
bool isDiscovery(const ModelTestServer::Request& request) {
  return request.path.endsWith("/responses") && request.json()
                                                    .value(QStringLiteral("instructions"))
                                                    .toString()
                                                    .startsWith(QStringLiteral("Select up to five"));
}

// SetUp puts the test server behind the store's neighbours, open() builds the store and both
// views, and discover() runs one search to its end. The failing and holding flags choose how the
// server answers a search.
class DiscoveryControlsEndToEnd : public ShellStoreFixture {
protected:
  void SetUp() override {
    ShellStoreFixture::SetUp();
    server = std::make_unique<ModelTestServer>();
    // The flags are read at each request, so a test can change the answer between two searches.
    // Failing is looked at before holding, and embeddings are served whatever the flags say, so
    // the index can get ready in each test.
    server->setHandler([this](const ModelTestServer::Request& request) {
      if (!request.path.endsWith("/responses")) return embeddingsAlongTheQuery(request);
      // Only the related-writing request; naming passes get nothing useful.
      if (!isDiscovery(request)) return ModelTestServer::Reply::json(503, QJsonObject{});
      if (failing) return ModelTestServer::Reply::json(503, QJsonObject{});
      // The answer is made when the request arrives and is sent only when the test releases it.
      if (holding) return ModelTestServer::Reply::held(ModelTestServer::responsesReply({answers()}));
      return ModelTestServer::responsesReply({answers()});
    });
    // The plain pointer is taken before ownership moves to the base fixture. This has to happen
    // before open(), since the store is made with these neighbours.
    auto made = std::make_unique<DiscoveryNeighbours>(*server, delays);
    modelNeighbours = made.get();
    neighbours = std::move(made);
  }
  // The canvas and the toolbar refer to the store, so they go before the base fixture takes it
  // down.
  void TearDown() override {
    canvas.reset();
    toolbar.reset();
    ShellStoreFixture::TearDown();
  }

  // Both related thoughts, each quoting its one block.
  QString answers() const {
    // The IDs are looked up in the store on each call, so this needs open() to have made it. The
    // quote is the title, which is also the block's text.
    QJsonArray list;
    for (const QString& title : {QStringLiteral("Packing the kitchen"), QStringLiteral("Boxes for the books")}) {
      const Thought* thought = store->archive().collection.thoughts.find(thoughtTitled(title));
      list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("t:") + thought->id},
                              {QStringLiteral("reason"), title + QStringLiteral(" comes before the move.")},
                              {QStringLiteral("blockID"), thought->blocks.front()},
                              {QStringLiteral("quote"), title}});
    }
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("suggestions"), list}}).toJson(QJsonDocument::Compact));
  }

  // "Moving" with the kept thought "Lisbon", shown, and the index ready.
  void open() {
    LibraryOpening opening = libraryOf({"Lisbon", "Packing the kitchen", "Boxes for the books"});
    Collection& library = opening.archive.collection;
    // The card needs the thought's ID, and only its title is known here.
    QString lisbon;
    for (const auto& [id, thought] : library.thoughts)
      if (thought.title == QStringLiteral("Lisbon")) lisbon = id;
    // Only Lisbon has a card, which leaves the two other thoughts free to be suggested.
    Workspace workspace = Workspace::make(QStringLiteral("W"), QStringLiteral("Moving"), std::nullopt,
                                          {Card{ContentRef::thought(lisbon), 0, 0, true}}, clock);
    workspace.manualTitle = true;
    workspace.saved = true;
    library.workspaces.set(workspace.id, workspace);
    opening.archive.session = AppSession{std::nullopt, QStringLiteral("W"), true};
    makeStore(std::move(opening));
    // Both pointers are set while the store is being made, so they can be read only after
    // makeStore.
    intelligence = modelNeighbours->intelligence;
    discovery = modelNeighbours->discovery;
    ASSERT_NE(intelligence, nullptr);
    ASSERT_NE(discovery, nullptr);
    ASSERT_TRUE(spinUntil([&] { return intelligence->configured(); }));
    // The delay is on the manual clock and passes when it is advanced. The requests that follow
    // are real ones to the local server, so their end is waited for.
    intelligence->schedulePreparation(false);
    delays.advance(1400ms);
    ASSERT_TRUE(spinUntil([&] { return intelligence->status().startsWith(QStringLiteral("Ready")); }));

    toolbar = std::make_unique<WindowToolbar>(*store, discovery);
    toolbar->resize(1200, WindowToolbar::kHeight);
    toolbar->show();
    // The canvas gets the same discovery object as the toolbar, so a search shows its suggestions
    // in one and its failure in the other.
    canvas = std::make_unique<WorkspaceCanvas>(*store, QStringLiteral("W"), Appearance::light,
                                               CanvasSessions{intelligence, discovery, nullptr});
    canvas->resize(1200, 700);
    canvas->show();
    // The cards show once the workspace's readings are prepared.
    ASSERT_TRUE(spinUntil([&] { return canvas->readingsPrepared(); }));
    settle();
  }

  // The quiet period passes and discovery's request ends.
  void discover() {
    // Waits first for a new request and then for its end. Waiting for the end alone could succeed
    // before the request had begun.
    discovery->schedule();
    delays.advance(4000ms);
    ASSERT_TRUE(spinUntil([&] { return discoveryRequests() > responses; }));
    // Remembered so that the next call waits for a request beyond those already counted.
    responses = discoveryRequests();
    ASSERT_TRUE(spinUntil([&] { return !discovery->requesting(); }));
    settle();
  }

  // Counts every search the server received, whether it was answered, refused or held.
  int discoveryRequests() const { return int(std::ranges::count_if(server->requests(), isDiscovery)); }
  // Keeps a picture of the toolbar above the canvas when asked to.
  void picture(const QString& name) const {
    // Without the variable nothing is drawn or written.
    const QString shots = qEnvironmentVariable("VELMORA_DISCOVERY_SCREENSHOT");
    if (shots.isEmpty()) return;
    QPixmap both(canvas->width(), WindowToolbar::kHeight + canvas->height());
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawPixmap(0, 0, toolbar->grab());
    painter.drawPixmap(0, WindowToolbar::kHeight, canvas->grab());
    painter.end();
    both.save(QDir(shots).filePath(name + QStringLiteral(".png")));
  }

  ControlButton* suggestionsButton() const { return toolbar->suggestionsControl()->button(); }

  // The three plain pointers below are borrowed: the neighbours belong to the base fixture, and
  // the other two come from them once the store is made. responses is the number of searches
  // discover() has already waited for.
  std::unique_ptr<ModelTestServer> server;
  bool failing = false;
  bool holding = false;
  int responses = 0;
  DiscoveryNeighbours* modelNeighbours = nullptr;
  Intelligence* intelligence = nullptr;
  WorkspaceDiscovery* discovery = nullptr;
  std::unique_ptr<WindowToolbar> toolbar;
  std::unique_ptr<WorkspaceCanvas> canvas;
};

TEST_F(DiscoveryControlsEndToEnd, TheToolbarOffersTwoSuggestionsAndAClickPlacesThem) {
  open();
  // With the index ready but the quiet period not yet over, nothing is offered.
  EXPECT_FALSE(toolbar->suggestionsControl()->isVisible());
  discover();
  ASSERT_EQ(discovery->pending().size(), 2u);
  ASSERT_TRUE(toolbar->suggestionsControl()->isVisible());
  EXPECT_EQ(suggestionsButton()->text(), QStringLiteral("2 suggestions"));
  EXPECT_TRUE(suggestionsButton()->style().tabularDigits) << "the count keeps its width as it changes";
  EXPECT_EQ(suggestionsButton()->accessibleName(), QStringLiteral("Show 2 related suggestions on canvas"));
  EXPECT_FALSE(canvas->suggestionStatus()->isVisible());
  picture(QStringLiteral("offered"));

  QTest::mouseClick(suggestionsButton(), Qt::LeftButton);
  settle();
  picture(QStringLiteral("placed"));
  const Workspace workspace = *store->archive().collection.workspaces.find(QStringLiteral("W"));
  // Lisbon and the two suggestions.
  ASSERT_EQ(workspace.cards.size(), 3u);
  for (const QString& title : {QStringLiteral("Packing the kitchen"), QStringLiteral("Boxes for the books")}) {
    const auto card = std::ranges::find(workspace.cards, ContentRef::thought(thoughtTitled(title)), &Card::ref);
    ASSERT_NE(card, workspace.cards.end()) << title.toStdString();
    // A suggested card is marked as such and not kept, unlike one the user put there.
    EXPECT_TRUE(card->suggested);
    EXPECT_FALSE(card->kept);
    EXPECT_EQ(card->reason, title + QStringLiteral(" comes before the move."));
    ASSERT_TRUE(card->evidence);
    EXPECT_EQ(card->evidence->quote, title);
  }
  // The card must stand on the canvas as well as in the store. The offer then goes, as nothing is
  // left to place.
  EXPECT_TRUE(canvas->cardFace(ContentRef::thought(thoughtTitled(QStringLiteral("Packing the kitchen")))));
  EXPECT_FALSE(toolbar->suggestionsControl()->isVisible());
}

TEST_F(DiscoveryControlsEndToEnd, AFailureShowsTheStatusWithRetryAndDismiss) {
  // Set before open(), but it touches searches only, so preparing the index still succeeds.
  failing = true;
  open();
  discover();
  WorkspaceSuggestionStatus* status = canvas->suggestionStatus();
  ASSERT_TRUE(status->isVisible());
  picture(QStringLiteral("failed"));
  EXPECT_EQ(status->message()->text(), QStringLiteral("Suggestions unavailable"));
  EXPECT_EQ(status->message()->toolTip(), WorkspaceDiscovery::failureText());
  EXPECT_EQ(status->retryButton()->text(), QStringLiteral("Retry"));
  EXPECT_EQ(status->dismissButton()->accessibleName(), QStringLiteral("Dismiss suggestions message"));
  // Lisbon alone: a failed search adds no card.
  EXPECT_EQ(store->archive().collection.workspaces.find(QStringLiteral("W"))->cards.size(), 1u);
  EXPECT_FALSE(toolbar->suggestionsControl()->isVisible());

  // Retry asks again at once; this time the service answers.
  failing = false;
  // The manual clock is not advanced after this click, so the second request shows that Retry does
  // not wait out the quiet period.
  QTest::mouseClick(status->retryButton(), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return discoveryRequests() == 2; }));
  ASSERT_TRUE(spinUntil([&] { return toolbar->suggestionsControl()->isVisible(); }));
  EXPECT_FALSE(status->isVisible());

  // A second failure, dismissed: the status goes and nothing is asked.
  failing = true;
  discovery->retry();
  ASSERT_TRUE(spinUntil([&] { return status->isVisible(); }));
  QTest::mouseClick(status->dismissButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(status->isVisible());
  // The first failure, the retry that was answered and the second failure make three; dismissing
  // added none.
  EXPECT_EQ(discoveryRequests(), 3);
}

TEST_F(DiscoveryControlsEndToEnd, LeavingTheCanvasForTheTaskListCancelsAndTheLateAnswerIsDropped) {
  holding = true;
  open();
  // discover() would wait for the request to end, and here it has to stay open, so its steps are
  // taken one by one.
  discovery->schedule();
  delays.advance(4000ms);
  ASSERT_TRUE(spinUntil([&] { return server->heldCount() == 1; }));
  EXPECT_TRUE(discovery->requesting());
  // Opening the task list is what cancels the search; the server still holds its answer.
  store->updateInterface([](InterfaceState& ui) { ui.browsingTasks = true; });
  settle();
  EXPECT_FALSE(discovery->requesting());
  // The answer is let go only after the cancel. It must leave no suggestion to offer, no batch and
  // no new card.
  server->releaseHeld();
  settle();
  EXPECT_TRUE(discovery->pending().empty());
  EXPECT_TRUE(discovery->batches().empty());
  EXPECT_EQ(store->archive().collection.workspaces.find(QStringLiteral("W"))->cards.size(), 1u);
}

} // namespace
} // namespace velmora::testing
