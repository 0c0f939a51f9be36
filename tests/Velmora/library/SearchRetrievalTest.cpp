/*
 * Checks the course of a search from the typed query to the matches held by the session. Typing
 * sets the session's query and hands SearchRetrieval a request; the text search answers first, and
 * after a pause the search by meaning is asked and its hits are merged in. Both searches are fakes
 * and the pause runs on delays moved by hand, so a test decides in which order answers and pauses
 * arrive. The closing tests use a SearchSession alone, for query changes and for rows completed in
 * batches.
 */
#include "Velmora/library/SearchRetrieval.h"
#include "Velmora/library/SearchSession.h"
#include "core/foundation/Pending.h"

#include "tests/Velmora/library/LibraryStoreFixture.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::testing;

namespace {

SearchMatch thoughtHit(const ContentRef& ref) {
  SearchMatch match;
  match.ref = ref;
  match.title = QStringLiteral("hit");
  match.score = 2.6;
  return match;
}

// Answers each search when the test says so; presents everything as given.
class HeldLocalSearch final : public LocalSearch {
public:
  // Stores the request and an open promise at the same index, so answer(index) settles the search
  // described by requests[index]. Nothing resolves before that, which lets a test type again while
  // an earlier search is still running.
  Pending<LocalSearchResult> search(LocalSearchRequest request) override {
    requests.push_back(request);
    promises.push_back(std::make_unique<Promise<LocalSearchResult>>());
    return promises.back()->pending();
  }
  Pending<LocalSearchResult> present(std::vector<SearchMatch> matches, LocalSearchRequest) override {
    ++presentations;
    return fulfilled(std::make_shared<LocalSearchAnswer>(LocalSearchAnswer{matches, matches}));
  }
  // No matches at all stands for a cancelled search, which is not the same as an empty list. The
  // list is copied into both parts of the answer. Events are drained here, so the retrieval has
  // taken the answer in when this returns. An index no search has reached makes at() throw.
  void answer(std::size_t index, std::optional<std::vector<SearchMatch>> matches) {
    auto answer =
        std::make_shared<LocalSearchAnswer>(LocalSearchAnswer{matches, matches.value_or(std::vector<SearchMatch>{})});
    promises.at(index)->fulfil(answer);
    drainEvents();
  }

  // These are copies, but their cancel flag is shared with the retrieval, so a later cancellation
  // shows here.
  std::vector<LocalSearchRequest> requests;
  // Each behind a pointer: a promise stays where its future points.
  std::vector<std::unique_ptr<Promise<LocalSearchResult>>> promises;
  int presentations = 0;
};

class FakeMeaning final : public MeaningSearch {
public:
  bool configured() const override { return on; }
  // Answers at once with what answer holds when asked, so a test has to fill it in before the
  // pause runs out. An error travels inside the answer and not as a failed promise.
  MeaningRun search(const QString& query) override {
    asked.push_back(query);
    return {fulfilled(answer)};
  }
  bool on = true;
  MeaningAnswer answer;
  std::vector<QString> asked;
};

class SearchRetrievalTest : public LibraryStoreFixture {
protected:
  void SetUp() override {
    LibraryStoreFixture::SetUp();
    garden = addThoughtOf(QStringLiteral("Garden"), {QStringLiteral("Garden"), QStringLiteral("roses")});
    other = addThoughtOf(QStringLiteral("Other"), {QStringLiteral("Other")});
    makeStore();
    retrieval = std::make_unique<SearchRetrieval>(*store, session(), local, meaning, delays);
  }
  void TearDown() override {
    // The retrieval goes first, since it was built on the store and the two fakes.
    retrieval.reset();
    // The held searches and their library values go before the store.
    local.promises.clear();
    local.requests.clear();
    LibraryStoreFixture::TearDown();
  }
  // The query must be set first, because the request is read from the session.
  void type(const QString& query) {
    session().setQuery(query);
    retrieval->load(currentSearchRequest(*store, session()));
  }

  ContentRef garden;
  ContentRef other;
  HeldLocalSearch local;
  FakeMeaning meaning;
  std::unique_ptr<SearchRetrieval> retrieval;
};

TEST_F(SearchRetrievalTest, PublishesTextHitsThenMergesHitsByMeaningAfterThePause) {
  // Neither hit is the garden thought itself, and the fake presents without dropping anything, so
  // one text hit and two by meaning make three.
  meaning.answer.matches = {thoughtHit(ContentRef::block(blockOf(garden, 1))), thoughtHit(other)};
  type(QStringLiteral("garden"));
  EXPECT_TRUE(session().searching());
  ASSERT_EQ(local.requests.size(), 1u);
  local.answer(0, std::vector{thoughtHit(garden)});
  EXPECT_EQ(session().matches().size(), 1u);
  EXPECT_EQ(session().selection().id, QStringLiteral("t:") + garden.rawID);
  EXPECT_TRUE(session().searching());
  EXPECT_TRUE(meaning.asked.empty());

  delays.advance(SearchRetrieval::kMeaningPause);
  drainEvents();
  EXPECT_EQ(meaning.asked, std::vector{QStringLiteral("garden")});
  EXPECT_EQ(session().matches().size(), 3u);
  EXPECT_FALSE(session().searching());
  EXPECT_EQ(session().completedQuery(), QStringLiteral("garden"));

  // The same request again is already satisfied: nothing is searched.
  retrieval->load(currentSearchRequest(*store, session()));
  EXPECT_EQ(local.requests.size(), 1u);
}

TEST_F(SearchRetrievalTest, AQueryChangedWithinThePauseNeverAsksByMeaning) {
  type(QStringLiteral("gar"));
  local.answer(0, std::vector{thoughtHit(garden)});
  // 200 ms pass before the query changes and 200 ms after. The first query's pause must not run on
  // through the change and ask for "gar".
  delays.advance(std::chrono::milliseconds(200));
  type(QStringLiteral("garden"));
  delays.advance(std::chrono::milliseconds(200));
  drainEvents();
  EXPECT_TRUE(meaning.asked.empty());
  // The first search's request was cancelled.
  EXPECT_TRUE(local.requests[0].cancel->load());
  local.answer(1, std::vector{thoughtHit(garden)});
  delays.advance(SearchRetrieval::kMeaningPause);
  drainEvents();
  EXPECT_EQ(meaning.asked, std::vector{QStringLiteral("garden")});
}

TEST_F(SearchRetrievalTest, AnAnswerForAnOldQueryIsDropped) {
  type(QStringLiteral("gar"));
  type(QStringLiteral("other"));
  // The older search answers while the newer one is open: its rows are dropped and searching stays
  // on.
  local.answer(0, std::vector{thoughtHit(garden)});
  EXPECT_TRUE(session().matches().empty());
  EXPECT_TRUE(session().searching());
  local.answer(1, std::vector{thoughtHit(other)});
  ASSERT_EQ(session().matches().size(), 1u);
  EXPECT_EQ(session().matches()[0].ref, other);
}

TEST_F(SearchRetrievalTest, AFailureByMeaningKeepsTheTextHitsAndCompletes) {
  meaning.answer.error = QStringLiteral("No key");
  type(QStringLiteral("garden"));
  local.answer(0, std::vector{thoughtHit(garden)});
  delays.advance(SearchRetrieval::kMeaningPause);
  drainEvents();
  EXPECT_EQ(session().error(), QStringLiteral("No key"));
  EXPECT_EQ(session().matches().size(), 1u);
  EXPECT_FALSE(session().searching());
  EXPECT_EQ(session().completedQuery(), QStringLiteral("garden"));
}

TEST_F(SearchRetrievalTest, WithoutMeaningSearchOnlyTextHitsAndNoError) {
  meaning.on = false;
  type(QStringLiteral("garden"));
  local.answer(0, std::vector{thoughtHit(garden)});
  // Nothing is left to wait for, so the text answer ends the search without the pause.
  EXPECT_FALSE(session().searching());
  EXPECT_FALSE(session().error().has_value());
  delays.advance(SearchRetrieval::kMeaningPause);
  drainEvents();
  EXPECT_TRUE(meaning.asked.empty());
}

TEST_F(SearchRetrievalTest, BlankOverviewSearchesNothingButBlankThoughtsScopeDoes) {
  type(QStringLiteral("   "));
  EXPECT_TRUE(local.requests.empty());
  EXPECT_FALSE(session().searching());
  // The blank query counts as completed at once and is kept as typed, spaces included.
  EXPECT_EQ(session().completedQuery(), QStringLiteral("   "));

  // The query is still blank. In this scope it goes to the text search, but not to the search by
  // meaning, although that is switched on.
  session().setScope(SearchScope::thoughts);
  retrieval->load(currentSearchRequest(*store, session()));
  ASSERT_EQ(local.requests.size(), 1u);
  local.answer(0, std::vector{thoughtHit(garden), thoughtHit(other)});
  delays.advance(SearchRetrieval::kMeaningPause);
  drainEvents();
  EXPECT_TRUE(meaning.asked.empty());
  EXPECT_FALSE(session().searching());
}

TEST_F(SearchRetrievalTest, ACancelledTextSearchClearsSearchingAndCompletesNothing) {
  type(QStringLiteral("garden"));
  local.answer(0, std::nullopt);
  EXPECT_FALSE(session().searching());
  // Having no completed query keeps this apart from a finished search that found nothing.
  EXPECT_FALSE(session().completedQuery().has_value());
}

TEST_F(SearchRetrievalTest, ALibraryEditMakesTheSameQuerySearchAgain) {
  meaning.on = false;
  type(QStringLiteral("garden"));
  local.answer(0, std::vector{thoughtHit(garden)});
  const SearchRequest before = currentSearchRequest(*store, session());
  EXPECT_TRUE(resultsAreCurrent(session(), before));

  // The query stays the same, so only the changed library can make the two requests differ.
  Archive edited = store->archive();
  Block block = *edited.collection.blocks.find(blockOf(garden, 1));
  block.text = QStringLiteral("tulips");
  edited.collection.blocks.set(block.id, block);
  store->setArchive(edited);
  const SearchRequest after = currentSearchRequest(*store, session());
  EXPECT_FALSE(resultsAreCurrent(session(), after));
  retrieval->load(after);
  EXPECT_EQ(local.requests.size(), 2u);
}

TEST_F(SearchRetrievalTest, SessionSnapshotsAndRestores) {
  meaning.on = false;
  type(QStringLiteral("garden"));
  local.answer(0, std::vector{thoughtHit(garden)});
  const SearchSnapshot snapshot = session().snapshot();
  EXPECT_EQ(snapshot.query, QStringLiteral("garden"));
  EXPECT_EQ(snapshot.matches.size(), 1u);
  EXPECT_EQ(snapshot.completedQuery, QStringLiteral("garden"));

  const QString runID = session().requestID();
  session().restore(SearchSnapshot{});
  EXPECT_NE(session().requestID(), runID);
  EXPECT_TRUE(session().query().isEmpty());
  EXPECT_EQ(session().scope(), SearchScope::all);
  // Present but empty: the empty snapshot counts as a completed empty query, with no content
  // revision.
  EXPECT_EQ(session().completedQuery(), QString());
  EXPECT_FALSE(session().contentRevision().has_value());

  // A snapshot taken mid-search restores without searching.
  session().setScope(SearchScope::thoughts);
  // The query is empty here, and the change of scope alone is enough to start a search.
  EXPECT_TRUE(session().searching());
  session().restore(snapshot);
  EXPECT_FALSE(session().searching());
  EXPECT_EQ(session().snapshot(), snapshot);
  // The snapshot brings back the matches but not the rows presented from them.
  EXPECT_FALSE(session().hasPresentation());
  // Restoring equal values still replaces the request id.
  const QString restoredID = session().requestID();
  session().restore(snapshot);
  EXPECT_NE(session().requestID(), restoredID);
}

TEST(SearchSessionAlone, ChangingTheQueryInvalidatesAndTheSameQueryDoesNot) {
  SearchSession session;
  session.setQuery(QStringLiteral("a"));
  const QString id = session.requestID();
  session.setSelection(PaletteSelection{QStringLiteral("t:x")});
  session.setQuery(QStringLiteral("a"));
  EXPECT_EQ(session.requestID(), id);
  EXPECT_EQ(session.selection().id, QStringLiteral("t:x"));
  // Blank in the starting scope: there is nothing to search, and the selection goes with the old
  // query.
  session.setQuery(QStringLiteral(" \n"));
  EXPECT_FALSE(session.searching());
  EXPECT_FALSE(session.selection().id.has_value());
  session.setScope(SearchScope::workspaces);
  EXPECT_TRUE(session.searching());
}

TEST(SearchSessionAlone, ListedRowsAreMadeWholeOnlyInOrderAndByTheSameIds) {
  SearchSession session;
  session.setQuery(QStringLiteral("a"));
  std::vector<SearchMatch> listed;
  for (const char* id : {"x", "y", "z"}) listed.push_back(thoughtHit(ContentRef::thought(QString::fromLatin1(id))));
  // The last argument says how many rows from the top are whole: x is, y and z are not yet.
  session.publish(listed, listed, SearchContentRevision{1, 1}, 1);
  EXPECT_EQ(session.wholeRows(), 1u);
  std::vector<std::pair<std::size_t, std::size_t>> signalled;
  QObject::connect(&session, &SearchSession::rowsMadeWhole, &session,
                   [&](std::size_t from, std::size_t count) { signalled.emplace_back(from, count); });
  std::vector<SearchMatch> whole = {listed[1], listed[2]};
  for (SearchMatch& row : whole) row.preview = QStringLiteral("whole");
  // Not right after the whole rows, not the same rows, or past the end.
  EXPECT_FALSE(session.makeWhole(2, {whole[1]}));
  EXPECT_FALSE(session.makeWhole(1, {whole[1], whole[0]}));
  EXPECT_FALSE(session.makeWhole(1, {whole[0], whole[1], whole[1]}));
  EXPECT_TRUE(signalled.empty());
  // Starting at row 1, two rows bring the whole count from 1 to 3, and one signal reports (1, 2).
  EXPECT_TRUE(session.makeWhole(1, whole));
  EXPECT_EQ(session.wholeRows(), 3u);
  EXPECT_EQ(session.presented()[2].preview, QStringLiteral("whole"));
  EXPECT_EQ(signalled, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 2}}));
  // A new query lists nothing whole until it publishes.
  session.setQuery(QStringLiteral("b"));
  EXPECT_EQ(session.wholeRows(), 0u);
}

} // namespace
