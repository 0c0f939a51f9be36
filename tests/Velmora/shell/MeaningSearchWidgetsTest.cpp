// Search by meaning in the real widgets, against the test model server: the
// search palette adds a row found by meaning once typing pauses, and Return
// opens it at its passage; the "@" picker lists a related thought but never
// the thought being written; while the saved key is still being read both
// show text matches only, and search again once it is.

#include "ShellStoreFixture.h"
#include "tests/support/HeldLeaveQuestion.h"
#include "tests/support/QuietNeighbours.h"

#include "Velmora/controls/PaletteInput.h"
#include "Velmora/editor/BlockEditor.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/assembly/ModelSearches.h"
#include "Velmora/intelligence/Intelligence.h"
#include "Velmora/intelligence/IntelligenceHost.h"
#include "Velmora/intelligence/NetworkModelTransport.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/library/SearchSession.h"
#include "Velmora/library/views/SearchPalette.h"
#include "Velmora/links/views/LinkPopovers.h"
#include "Velmora/shell/FocusedThought.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/SearchResultOpening.h"

#include "tests/Velmora/intelligence/ScriptedCredentials.h"
#include "tests/support/ModelTestServer.h"

#include <QDir>
#include <QJsonArray>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::ShellStoreFixture;
using Server = testing::ModelTestServer;

const QString meaningQuery = QStringLiteral("fruit trees");

// Writing about orchards lies close to the query; everything else is far.
Server::Reply orchardVectors(const Server::Request& request) {
  QJsonArray data;
  const QStringList texts = request.inputs();
  for (int i = 0; i < texts.size(); ++i) {
    QJsonArray values;
    if (texts[i] == meaningQuery)
      values = {1.0, 0.0, 0.0, 0.0};
    else if (texts[i].contains(QStringLiteral("Orchard")))
      values = {0.6, 0.5, 0.0, 0.0};
    else
      values = {0.0, 0.5, 0.0, 0.0};
    data.append(QJsonObject{{QStringLiteral("object"), QStringLiteral("embedding")},
                            {QStringLiteral("index"), i},
                            {QStringLiteral("embedding"), values}});
  }
  return Server::Reply::json(200, QJsonObject{{QStringLiteral("data"), data}});
}

// The store's host, counting the reads of the library that each ranking makes.
class CountingHost final : public IntelligenceHost {
public:
  CountingHost(AppStore& store, int& reads) : store_(store), reads_(reads) {}
  Collection library() const override {
    ++reads_;
    return store_.library();
  }
  int liveThoughtCount() const override { return store_.liveThoughtCount(); }
  QString libraryFolder() const override { return store_.libraryFolder(); }
  void configuredAssigned() override { store_.configuredAssigned(); }
  bool readOnly() const override { return store_.readOnly(); }
  void assignLibrary(Collection library) override { store_.assignLibrary(std::move(library)); }
  std::int64_t canvasWritingRevision() const override { return store_.canvasWritingRevision(); }
  void indexReset() override { store_.indexReset(); }

private:
  StoreIntelligenceHost store_;
  int& reads_;
};

class ModelNeighbours final : public velmora::testing::QuietNeighbours {
public:
  ModelNeighbours(Server& server, testing::ScriptedCredentials& credentials, DelayedCalls& delays)
      : server_(server), credentials_(credentials), delays_(delays) {}
  std::unique_ptr<SearchSessionSeam> makeSearchSession() override {
    auto session = std::make_unique<SearchSession>();
    madeSearch = session.get();
    return session;
  }
  std::unique_ptr<IntelligenceSeam> makeIntelligence(AppStore& store, CredentialLoader loader) override {
    auto intelligence = std::make_unique<Intelligence>(
        IntelligenceEnvironment{std::make_unique<CountingHost>(store, libraryReads),
                                transport_,
                                // Longer than any wait here: a request held by the server
                                // closes because it was abandoned, never by timing out.
                                ModelEndpoint{server_.base(), std::chrono::hours(1)},
                                credentials_,
                                delays_,
                                {}},
        std::move(loader));
    made = intelligence.get();
    return intelligence;
  }

  // The model service and the search session of the last store opened.
  Intelligence* made = nullptr;
  SearchSession* madeSearch = nullptr;
  int libraryReads = 0;

private:
  Server& server_;
  testing::ScriptedCredentials& credentials_;
  DelayedCalls& delays_;
  NetworkModelTransport transport_;
};

// The thoughts the "@" picker lists, in order.
std::vector<QString> mentionedThoughts(const MentionController& picker) {
  std::vector<QString> ids;
  for (const MentionChoice& row : picker.rows())
    if (const auto* thought = std::get_if<MentionThoughtAction>(&row.action))
      if (thought->match.ref) ids.push_back(thought->match.ref->rawID);
  return ids;
}

class MeaningWidgets : public ShellStoreFixture {
protected:
  void SetUp() override {
    ShellStoreFixture::SetUp();
    // Made once the application object exists.
    serverHolder = std::make_unique<Server>();
    // Naming requests fail unless a test wants names: a retitled thought
    // would be embedded again meanwhile.
    server().setHandler([this](const Server::Request& request) {
      if (!request.path.endsWith("/responses")) return orchardVectors(request);
      if (!nameThoughts) return Server::Reply::raw(503, "{}");
      return Server::responsesReply({QStringLiteral(R"({"decision":"name","title":"Orchard care"})")});
    });
    credentials.stored = CredentialLoad::saved(QStringLiteral("sk-test"));
    auto made = std::make_unique<ModelNeighbours>(server(), credentials, delays);
    model = made.get();
    neighbours = std::move(made);
    QDir().mkpath(libraryFolder());
  }
  void TearDown() override {
    palette.reset();
    thought.reset();
    ShellStoreFixture::TearDown();
    serverHolder.reset();
  }

  Intelligence& intelligence() { return *model->made; }

  // The store over these thoughts, its key restored and every passage
  // embedded.
  void openPrepared(const std::vector<QString>& titles) {
    LibraryOpening opening = libraryOf(titles);
    makeStore(std::move(opening));
    ASSERT_TRUE(testing::spinUntil([&] { return intelligence().configured(); }));
    intelligence().schedulePreparation(true);
    delays.advance(std::chrono::milliseconds(1400));
    ASSERT_TRUE(testing::spinUntil([&] {
      return intelligence().status().startsWith(QStringLiteral("Ready \u00B7")) && !intelligence().preparing();
    })) << intelligence().status().toStdString()
        << " " << intelligence().error().value_or(QString()).toStdString();
  }

  // The same library opened again while its saved key is still being read
  // (the secret store holds its answer); the index beside it stays.
  void reopenWhileTheKeyIsRead() {
    LibraryOpening again;
    again.file = store->file();
    again.existed = true;
    again.archive = store->archive();
    credentials.holdLoads = true;
    makeStore(std::move(again));
    ASSERT_TRUE(testing::spinUntil([&] { return credentials.loads > 0; }));
    ASSERT_EQ(intelligence().credentialStatus().state, CredentialState::restoring);
    ASSERT_FALSE(intelligence().configured());
  }

  // Lets time pass in steps until `done` holds.
  bool passTimeUntil(const std::function<bool()>& done) {
    return testing::spinUntil([&] {
      delays.advance(std::chrono::milliseconds(50));
      return done();
    });
  }

  Server& server() { return *serverHolder; }

  // Whether a search by meaning of `query`, asked directly, answers.
  bool awaitMeaning(const QString& query) {
    Pending<MeaningAnswer> answer = meaning.search(query).answer;
    return testing::spinUntil([&] { return answer.isFinished(); }) && !answer.result().error;
  }

  std::unique_ptr<Server> serverHolder;
  ModelNeighbours* model = nullptr;
  bool nameThoughts = false;
  testing::ScriptedCredentials credentials;
  LocalSearchIndex local;
  ModelMeaningSearch meaning{[this] { return store ? model->made : nullptr; }};
  std::unique_ptr<SearchPalette> palette;
  // The thought opened in the editor, and " @" plus the query typed at its
  // end.
  void mentionAtTheEndOf(const QString& thoughtID) {
    store->updateInterface([](InterfaceState& ui) { ui.editorFocusIntent = EditorFocusIntent::editing; });
    thought =
        std::make_unique<FocusedThought>(*store, ContentRef::thought(thoughtID), AppearanceSettings{}, &intelligence());
    thought->resize(900, 700);
    thought->show();
    settle();
    BlockTextView* view = thought->editor()->textView();
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(view, QStringLiteral(" @") + meaningQuery);
    settle();
  }

  std::unique_ptr<FocusedThought> thought;
  NavigationHistory navigation;
  // Answers later, as a person does, when the question is asked.
  testing::HeldLeaveQuestion question;
  OpeningContext context{navigation, question.check([this] { return store.get(); })};
};

TEST_F(MeaningWidgets, ThePaletteAddsAMeaningRowAfterThePauseAndReturnOpensItsPassage) {
  openPrepared({QStringLiteral("Orchard pruning in March"), QStringLiteral("Kitchen shelves")});
  const QString orchard = thoughtTitled(QStringLiteral("Orchard pruning in March"));
  const QString block = store->archive().collection.thoughts.find(orchard)->blocks.front();
  SearchSession* session = model->madeSearch;
  palette = std::make_unique<SearchPalette>(*store, *session, local, meaning, delays, Appearance::light);
  palette->setOpen([this](const SearchMatch& result) { openSearchResult(*store, context, result); });
  palette->resize(640, 560);
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  palette->show();
  settle();

  palette->field()->setFocus();
  QTest::keyClicks(palette->field(), meaningQuery);
  // No words in common: nothing until the search by meaning answers.
  ASSERT_TRUE(testing::spinUntil([&] { return session->query() == meaningQuery; }));
  EXPECT_TRUE(palette->results().empty());
  const int before = server().count("/v1/embeddings");
  ASSERT_TRUE(passTimeUntil([&] { return !palette->results().empty() && !palette->searchingShown(); }));
  EXPECT_EQ(server().count("/v1/embeddings"), before + 1) << "one request for the query";
  // The palette lists the thought once, pointing at its block.
  ASSERT_EQ(palette->results().size(), 1u);
  EXPECT_EQ(palette->results()[0].id(), QStringLiteral("t:") + orchard);
  EXPECT_EQ(palette->results()[0].passageID, block);

  QTest::keyClick(palette->field(), Qt::Key_Return);
  EXPECT_FALSE(store->interface().showSearch);
  EXPECT_EQ(store->archive().session.focused, ContentRef::thought(orchard));
  ASSERT_TRUE(store->interface().editorReveal);
  EXPECT_EQ(store->interface().editorReveal->blockID, block);
}

// A search by meaning the person has left, by typing on or by closing the
// palette, drops its embeddings request and is never ranked.
TEST_F(MeaningWidgets, ANewQueryOrClosingThePaletteAbandonsTheSearchByMeaning) {
  openPrepared({QStringLiteral("Orchard pruning in March"), QStringLiteral("Kitchen shelves")});
  const QString orchard = thoughtTitled(QStringLiteral("Orchard pruning in March"));
  const QString longer = meaningQuery + QStringLiteral(" in bloom");
  // The first query's vector is held by the service until the test lets it go.
  server().setHandler([&](const Server::Request& request) {
    if (request.inputs() == QStringList{meaningQuery} || request.inputs() == QStringList{longer})
      return Server::Reply::held(orchardVectors(request));
    return orchardVectors(request);
  });
  const auto asked = [&](const QString& query) {
    return int(
        std::ranges::count_if(server().requests(), [&](const auto& r) { return r.inputs() == QStringList{query}; }));
  };
  SearchSession* session = model->madeSearch;
  palette = std::make_unique<SearchPalette>(*store, *session, local, meaning, delays, Appearance::light);
  palette->resize(640, 560);
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  palette->show();
  settle();
  palette->field()->setFocus();
  QTest::keyClicks(palette->field(), meaningQuery);
  ASSERT_TRUE(passTimeUntil([&] { return server().heldCount() == 1; }));
  const int closed = server().closedConnections();

  // Typing on: the held request is dropped, and the new query is searched.
  QTest::keyClicks(palette->field(), QStringLiteral(" care"));
  ASSERT_TRUE(testing::spinUntil([&] { return server().closedConnections() > closed; }))
      << "the superseded query's request stays open";
  ASSERT_TRUE(passTimeUntil([&] { return !palette->results().empty() && !palette->searchingShown(); }));
  // Both thoughts lie equally near the new query; the orchard is among them.
  EXPECT_TRUE(std::ranges::any_of(palette->results(),
                                  [&](const SearchMatch& row) { return row.id() == QStringLiteral("t:") + orchard; }));
  server().releaseHeld();
  EXPECT_EQ(asked(meaningQuery), 1) << "asked once, never again";
  EXPECT_EQ(intelligence().searchRepeats(), 0);

  // Closing the palette while the next query's vector is on its way.
  palette->field()->selectAll();
  QTest::keyClicks(palette->field(), longer);
  ASSERT_TRUE(passTimeUntil([&] { return server().heldCount() == 1; }));
  const int open = server().closedConnections();
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = false; });
  palette->hide();
  ASSERT_TRUE(testing::spinUntil([&] { return server().closedConnections() > open; }))
      << "the closed palette's request stays open";
  const int embeddings = server().count("/v1/embeddings");
  const int reads = model->libraryReads;
  server().releaseHeld();
  // The next search by meaning is the only one asked and ranked.
  EXPECT_TRUE(awaitMeaning(QStringLiteral("orchard")));
  EXPECT_EQ(server().count("/v1/embeddings"), embeddings + 1);
  EXPECT_EQ(model->libraryReads, reads + 1) << "one ranking, of the new search";
  EXPECT_EQ(asked(longer), 1);
}

TEST_F(MeaningWidgets, TheMentionPickerListsARelatedThoughtButNeverTheOneBeingWritten) {
  openPrepared({QStringLiteral("Orchard diary"), QStringLiteral("Orchard pruning in March")});
  const QString diary = thoughtTitled(QStringLiteral("Orchard diary"));
  const QString pruning = thoughtTitled(QStringLiteral("Orchard pruning in March"));
  mentionAtTheEndOf(diary);
  LinkPopovers* links = thought->links();
  ASSERT_NE(links->mentions(), nullptr);
  EXPECT_EQ(links->mentions()->query(), meaningQuery);
  EXPECT_EQ(links->mentions()->status(), QStringLiteral("Searching by meaning\u2026"));
  // Only the picker's pause passes: the typed words would otherwise have the
  // library prepare the edited thought again, and the picker rightly say so.
  delays.advance(std::chrono::milliseconds(400));
  ASSERT_TRUE(testing::spinUntil([&] {
    MentionController* picker = links->mentions();
    return picker && !mentionedThoughts(*picker).empty();
  }));
  const std::vector<QString> listed = mentionedThoughts(*links->mentions());
  EXPECT_EQ(listed, std::vector<QString>{pruning});
  EXPECT_EQ(links->mentions()->status(), QString());
}

TEST_F(MeaningWidgets, ThePaletteSearchesAgainByMeaningOnceTheSavedKeyIsRead) {
  openPrepared({QStringLiteral("Orchard pruning in March"), QStringLiteral("Kitchen shelves")});
  const QString orchard = thoughtTitled(QStringLiteral("Orchard pruning in March"));
  reopenWhileTheKeyIsRead();
  SearchSession* session = model->madeSearch;
  palette = std::make_unique<SearchPalette>(*store, *session, local, meaning, delays, Appearance::light);
  palette->resize(640, 560);
  store->updateInterface([](InterfaceState& ui) { ui.showSearch = true; });
  palette->show();
  settle();
  palette->field()->setFocus();
  QTest::keyClicks(palette->field(), meaningQuery);
  ASSERT_TRUE(testing::spinUntil([&] { return session->query() == meaningQuery; }));
  const int before = server().count("/v1/embeddings");
  // Text matches only (none here), finished, and nothing asked.
  ASSERT_TRUE(passTimeUntil([&] { return session->completedQuery() == meaningQuery; }));
  delays.advance(std::chrono::milliseconds(1000));
  settle();
  EXPECT_TRUE(palette->results().empty());
  EXPECT_EQ(server().count("/v1/embeddings"), before);
  EXPECT_EQ(session->error(), std::nullopt);

  credentials.releaseLoads();
  ASSERT_TRUE(passTimeUntil([&] { return !palette->results().empty() && !palette->searchingShown(); }));
  EXPECT_EQ(palette->results()[0].id(), QStringLiteral("t:") + orchard);
}

TEST_F(MeaningWidgets, TheMentionPickerSaysMeaningSearchIsRestoringThenSearchesAgain) {
  openPrepared({QStringLiteral("Orchard diary"), QStringLiteral("Orchard pruning in March")});
  const QString diary = thoughtTitled(QStringLiteral("Orchard diary"));
  const QString pruning = thoughtTitled(QStringLiteral("Orchard pruning in March"));
  reopenWhileTheKeyIsRead();
  mentionAtTheEndOf(diary);
  LinkPopovers* links = thought->links();
  ASSERT_NE(links->mentions(), nullptr);
  EXPECT_EQ(links->mentions()->status(), QStringLiteral("Restoring meaning search \u00B7 local matches are available"));
  const int before = server().count("/v1/embeddings");
  delays.advance(std::chrono::milliseconds(1000));
  settle();
  EXPECT_EQ(server().count("/v1/embeddings"), before) << "nothing asked while the key is read";

  credentials.releaseLoads();
  ASSERT_TRUE(testing::spinUntil([&] { return intelligence().configured(); }));
  ASSERT_NE(links->mentions(), nullptr);
  EXPECT_EQ(links->mentions()->status(), QStringLiteral("Searching by meaning\u2026"));
  ASSERT_TRUE(passTimeUntil([&] {
    MentionController* picker = links->mentions();
    return picker && !mentionedThoughts(*picker).empty();
  }));
  const std::vector<QString> listed = mentionedThoughts(*links->mentions());
  EXPECT_EQ(listed, std::vector<QString>{pruning});
}

TEST_F(MeaningWidgets, AnUntitledThoughtGetsItsTitleWithoutAnUndoStep) {
  nameThoughts = true;
  LibraryOpening opening;
  opening.file = QDir(libraryFolder()).filePath(QStringLiteral("collection.sqlite"));
  opening.existed = true;
  Block paragraph = newEmptyParagraph();
  paragraph.text = QStringLiteral("Pruning the apple rows in March");
  const ContentRef untitled = addThought(opening.archive.collection, QString(), {paragraph}, clock.now());
  makeStore(std::move(opening));
  ASSERT_TRUE(testing::spinUntil([&] { return intelligence().configured(); }));
  const Archive::Histories histories = store->archive().history;
  // The restore scheduled a pass for when writing has settled.
  ASSERT_TRUE(passTimeUntil([&] {
    return store->archive().collection.thoughts.find(untitled.rawID)->title == QStringLiteral("Orchard care");
  }));
  EXPECT_GE(delays.elapsed(), std::chrono::milliseconds(4000));
  EXPECT_TRUE(store->archive().history == histories) << "no undo step";
  EXPECT_FALSE(store->archive().collection.thoughts.find(untitled.rawID)->titleIsUserChosen.value_or(false));
}

} // namespace
} // namespace velmora
