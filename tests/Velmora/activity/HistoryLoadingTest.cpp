// Loading the history on its worker: what is applied, what is dropped, what
// is stored back, how a failing search shows, and how task titles match.
#include "ActivityTestSupport.h"

#include "Velmora/activity/HistoryLoading.h"
#include "Velmora/activity/HistoryStoreOperations.h"
#include "Velmora/store/ActivityRecording.h"
#include "core/foundation/Pending.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace velmora::testing {
namespace {

// Runs queued calls until `done` holds (a guard against hanging, not a
// measurement).
bool pumpUntil(const std::function<bool()>& done) {
  // The 20 second limit turns a load that never ends into a failed assertion instead of a stuck
  // test run.
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asked once more after the loop, so the result tells a condition that holds from a wait that
  // ran out.
  return done();
}

// A writing search the test answers, or fails, when it says so.
class HeldSearch final : public LocalSearch {
public:
  // Each search adds one request and one promise at the same index, and its Pending stays open
  // until the test calls answer() or fail() with that index. Tests wait for the request to arrive
  // first, since at() throws for an index not yet filled.
  Pending<LocalSearchResult> search(LocalSearchRequest request) override {
    requests.push_back(request);
    promises.push_back(std::make_unique<Promise<LocalSearchResult>>());
    return promises.back()->pending();
  }
  Pending<LocalSearchResult> present(std::vector<SearchMatch> matches, LocalSearchRequest) override {
    return fulfilled(std::make_shared<LocalSearchAnswer>(LocalSearchAnswer{matches, matches}));
  }
  // No value for `matches` stands for a search that was given up; an empty vector is a completed
  // search that found nothing. The loader treats the two differently.
  void answer(std::size_t index, std::optional<std::vector<SearchMatch>> matches) {
    promises.at(index)->fulfil(std::make_shared<LocalSearchAnswer>(LocalSearchAnswer{matches, {}}));
  }
  // The slot stays in the vector with a null pointer, so later indexes keep their meaning. The
  // same index must not be answered afterwards.
  void fail(std::size_t index) {
    promises.at(index).reset(); // the index gave up: its Pending is cancelled
  }

  std::vector<LocalSearchRequest> requests;
  std::vector<std::unique_ptr<Promise<LocalSearchResult>>> promises;
};

SearchMatch writingMatch(const ContentRef& ref, std::optional<QString> passage) {
  SearchMatch match;
  match.ref = ref;
  match.passageID = std::move(passage);
  return match;
}

// A finished load is applied only while history is on screen, so tests that expect groups must
// come through here before they load.
void showHistory(AppStore& store) {
  store.updateInterface([](InterfaceState& ui) { ui.browserDestination = BrowserDestination::history; });
}

class HistoryLoadingTest : public ::testing::Test {
protected:
  // Two thoughts are opened, so an unfiltered load gives two groups, the count several tests rely
  // on.
  AppStore& openWithVisits() {
    AppStore& store = library.open(sampleArchive(library.clock.now()));
    recordActivity(store, ActivityTarget::thought("T1"), ActivityKind::opened);
    recordActivity(store, ActivityTarget::thought("T2"), ActivityKind::opened);
    showHistory(store);
    return store;
  }
  // The library's ledger gains an event older than a year.
  void addAncientEvent(AppStore& store) {
    Archive old = store.archive();
    // A copy of a recorded event, so only its id and time differ from a real one. The ledger must
    // already hold an event, or begin() has nothing to give.
    ActivityEvent ancient = old.activity->events.begin()->second;
    ancient.id = "ancient";
    ancient.time = library.clock.now().adding(-400 * 86400.0);
    old.activity->events.set(ancient.id, ancient);
    store.setArchive(old);
  }
  ActivitySession& session() { return library.neighbours.history(); }
  // A fatal assertion leaves only this helper, not the test calling it, so callers still check the
  // state they need.
  void loadAndWait(AppStore& store) {
    session().loader().load(store, session());
    ASSERT_TRUE(pumpUntil([&] { return !session().loader().busy(); }));
  }

  // Outlives the store, whose session may hold it.
  HeldSearch held;
  // Members are destroyed in reverse order: being declared after `held`, the library and its store
  // go first, while the search the session may point to still exists.
  ActivityStore library;
};

TEST_F(HistoryLoadingTest, ALoadAppliesTheGroupsAndRemembersItsLedger) {
  AppStore& store = openWithVisits();
  // The jump moves the anchor two days back, so the check below can show that the load brings it
  // into line with the day in view.
  session().jump(library.clock.now().adding(-86400 * 2));
  loadAndWait(store);
  EXPECT_TRUE(session().state().loaded);
  EXPECT_EQ(session().state().groups.size(), 2);
  EXPECT_EQ(session().source(), store.archive().activity);
  EXPECT_FALSE(historyPending(store, session()));
  EXPECT_EQ(session().state().anchor, session().state().scrollID) << "the rail goes back to the day in view";

  // One more event makes the store's ledger differ from the one the session remembers as its
  // source, and that alone makes a new load due.
  recordActivity(store, ActivityTarget::thought("T1"), ActivityKind::edited);
  EXPECT_TRUE(historyPending(store, session()));
}

TEST_F(HistoryLoadingTest, WithoutALedgerAFreshOneIsShownAndNeverStored) {
  Archive archive = sampleArchive(library.clock.now());
  archive.activity.reset();
  AppStore& store = library.open(std::move(archive), true);
  showHistory(store);
  loadAndWait(store);
  EXPECT_TRUE(session().state().loaded);
  EXPECT_TRUE(session().state().groups.isEmpty());
  // Showing history must not create a ledger as a side effect: the library had none before the
  // load and has none after it.
  EXPECT_FALSE(store.archive().activity);
}

TEST_F(HistoryLoadingTest, AnExpiredLedgerIsStoredBackWhenItIsStillTheLibrarys) {
  AppStore& store = openWithVisits();
  addAncientEvent(store);

  loadAndWait(store);
  EXPECT_FALSE(store.archive().activity->events.contains("ancient"));
  // Only the 400 day old event goes; the two fresh visits survive the rewrite.
  EXPECT_EQ(store.archive().activity->events.size(), 2u);
}

TEST_F(HistoryLoadingTest, AnExpiredLedgerIsSavedWithoutAnotherChangeAndANothingExpiredOneIsNot) {
  AppStore& store = openWithVisits();
  // The visits themselves ask for a save. Flushing and letting the delay run out brings the
  // pending calls to zero, so any call counted after the load was caused by the load.
  ASSERT_TRUE(store.saving().flush());
  library.delays.advance(std::chrono::seconds(1));
  ASSERT_EQ(library.delays.pending(), 0);
  loadAndWait(store);
  EXPECT_EQ(library.delays.pending(), 0) << "nothing expired: nothing stored, no save asked for";

  addAncientEvent(store);
  // The old event is written to the file first. Its absence at the end can then only come from the
  // expiry being saved, not from its never having been stored.
  ASSERT_TRUE(store.saving().flush());
  ASSERT_TRUE(library.saved().activity->events.contains("ancient"));
  library.delays.advance(std::chrono::seconds(1));
  ASSERT_EQ(library.delays.pending(), 0);

  session().reload();
  loadAndWait(store);
  ASSERT_FALSE(store.archive().activity->events.contains("ancient"));
  library.delays.advance(std::chrono::seconds(1));
  // Advancing the delays only sets the save going; the file is read once the pipeline is idle
  // again.
  ASSERT_TRUE(pumpUntil([&] { return store.saving().phase() == SavePipeline::Phase::idle; }));
  const Archive saved = library.saved();
  ASSERT_TRUE(saved.activity);
  EXPECT_FALSE(saved.activity->events.contains("ancient")) << "the expiry reaches the file by itself";
  EXPECT_EQ(saved.activity->events.size(), 2u);
}

// No held search is set here, so the query goes through the library's own index. The group must
// name both the thought and the block, P2, that holds the words.
TEST_F(HistoryLoadingTest, WritingThatMatchesNowIsFoundByTheLocalSearchIndex) {
  AppStore& store = openWithVisits();
  // Every word, in any order, as the palette finds it: no block holds the
  // words as one run of text.
  session().setQuery("words second");
  loadAndWait(store);
  ASSERT_TRUE(session().state().loaded);
  ASSERT_EQ(session().state().groups.size(), 1);
  const ActivityGroup& found = session().state().groups[0];
  EXPECT_EQ(found.target, ActivityTarget::thought("T2"));
  EXPECT_TRUE(found.currentWritingMatch);
  EXPECT_EQ(found.matchedBlockID, "P2");
}

TEST_F(HistoryLoadingTest, OfTwoQuickLoadsOnlyTheSecondApplies) {
  AppStore& store = openWithVisits();
  session().setWritingSearch(held);
  int finished = 0;
  // Counts each load that ends, the superseded one too, so the test can wait for both before
  // looking at the state.
  QObject::connect(&session().loader(), &HistoryLoader::finished, &session().loader(), [&] { ++finished; });

  session().setQuery("Notes");
  session().loader().load(store, session());
  // The first load must have reached the search before the second starts, or there would be no
  // request whose cancelling could be checked.
  ASSERT_TRUE(pumpUntil([&] { return held.requests.size() == 1; }));
  EXPECT_EQ(held.requests[0].query, "Notes");
  EXPECT_EQ(held.requests[0].scope, SearchScope::all);
  EXPECT_EQ(held.requests[0].writingRevision, store.revisions().canvasWriting);

  session().setQuery("Ideas");
  session().loader().load(store, session());
  // The stored request is a copy, yet it sees the change because the cancel flag is held through a
  // pointer shared with the loader.
  EXPECT_TRUE(held.requests[0].cancel->load()) << "the first search is given up";
  ASSERT_TRUE(pumpUntil([&] { return held.requests.size() == 2; }));
  // The newer search is answered first and the older one last, without matches. If the late answer
  // counted, it would replace the groups for "Ideas" or leave an error behind.
  held.answer(1, std::vector{writingMatch(ContentRef::block("P2"), "P2")});
  held.answer(0, std::nullopt);
  ASSERT_TRUE(pumpUntil([&] { return finished == 2; }));

  EXPECT_FALSE(session().error()) << "a search given up by a newer load is no failure";
  ASSERT_EQ(session().state().groups.size(), 1);
  EXPECT_EQ(session().state().groups[0].target, ActivityTarget::thought("T2"));
}

TEST_F(HistoryLoadingTest, ALoadFinishingOffScreenIsDroppedAndTheNextVisitLoadsAgain) {
  AppStore& store = openWithVisits();
  session().loader().load(store, session());
  // Settings cover the history before any queued call has run, so the load starts on screen and
  // ends off it. The state stays unloaded, which is what makes the next visit load again.
  store.updateInterface([](InterfaceState& ui) { ui.showSettings = true; });
  ASSERT_TRUE(pumpUntil([&] { return !session().loader().busy(); }));
  EXPECT_FALSE(session().state().loaded);
  EXPECT_TRUE(session().state().groups.isEmpty());
}

TEST_F(HistoryLoadingTest, AFailingSearchShowsTheFailureAndKeepsTheShownGroups) {
  AppStore& store = openWithVisits();
  session().setWritingSearch(held);
  // This load finishes though nobody answers `held`: with an empty query no writing search is
  // asked for. The first promise therefore belongs to the "Notes" load below.
  loadAndWait(store);
  ASSERT_EQ(session().state().groups.size(), 2);

  // The index fails the search, then it gives one up on its own.
  for (const bool thrown : {true, false}) {
    SCOPED_TRACE(thrown ? "failed" : "given up");
    session().setQuery(thrown ? "Notes" : "Ideas");
    session().loader().load(store, session());
    ASSERT_TRUE(pumpUntil([&] { return held.promises.size() == (thrown ? 1u : 2u); }));
    // One round destroys the promise, the other answers without matches. With no newer load to
    // explain it, even a search given up counts as a failure here, unlike with two quick loads.
    if (thrown)
      held.fail(0);
    else
      held.answer(1, std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return !session().loader().busy(); }));
    EXPECT_EQ(session().error(), "Couldn’t load history. Your writing is unchanged.");
    EXPECT_FALSE(session().state().loaded);
    // The two groups from the first load stay visible under the message, while `loaded` is false
    // so that the history is still known to be out of date.
    EXPECT_EQ(session().state().groups.size(), 2);
  }

  session().reload();
  session().loader().load(store, session());
  EXPECT_FALSE(session().error()) << "a new load clears the message as it starts";
  ASSERT_TRUE(pumpUntil([&] { return held.promises.size() == 3; }));
  // An empty list is a real answer, so the load succeeds and is marked as loaded.
  held.answer(2, std::vector<SearchMatch>{});
  ASSERT_TRUE(pumpUntil([&] { return !session().loader().busy(); }));
  EXPECT_TRUE(session().state().loaded);
}

// " MILK " is trimmed and compared without regard to case, so it finds "Buy milk" and gives its
// task, K1. A query of spaces trims to nothing, and since every title contains the empty text it
// has to be ruled out explicitly.
TEST(HistoryMatchingTest, TaskTitlesMatchTheTrimmedQueryAndSpacesMatchNothing) {
  const DayCalendar utc{QTimeZone::utc()};
  ActivityEvent planned =
      ActivityEvent::make("op", "initial", "device", ActivityTarget::thought("T1"), ActivityKind::planned, u"Notes",
                          Timestamp{1000}, utc, QString("K1"), QString("Buy milk"));
  ActivityGroup group;
  group.id = "g";
  group.target = ActivityTarget::thought("T1");
  group.events = ActivityEventList(std::vector<ActivityEvent>{planned});
  // The second group was found through its current writing, so it takes its passage, P2, from
  // `matches` whatever the query is, even a blank one.
  ActivityGroup found = group;
  found.id = "f";
  found.target = ActivityTarget::thought("T2");
  found.currentWritingMatch = true;

  CurrentWritingMatches matches;
  matches.matched.insert(ContentRef::thought("T2"));
  matches.passages.insert(ContentRef::thought("T2"), "P2");

  const struct {
    QString query;
    std::optional<QString> task;
  } cases[] = {{" ", std::nullopt}, {"\n\t ", std::nullopt}, {" MILK ", "K1"}, {"bread", std::nullopt}};
  for (const auto& c : cases) {
    QList<ActivityGroup> groups = {group, found};
    fillMatchedBlocks(groups, matches, c.query);
    EXPECT_EQ(groups[0].matchedBlockID, c.task) << c.query.toStdString();
    EXPECT_EQ(groups[1].matchedBlockID, "P2") << c.query.toStdString();
  }
}

TEST(HistoryMatchingTest, TheLastMatchOfATargetDecidesItsPassage) {
  Collection library;
  library.blocks.set("P1", Block::make("P1", BlockKind::paragraph, "a"));
  library.blocks.set("P2", Block::make("P2", BlockKind::paragraph, "a"));
  library.blocks.set("S", Block::make("S", BlockKind::todo, "a"));
  library.thoughts.set("T1", Thought{.id = "T1", .blocks = {"P1", "P2"}});
  library.blockLocations = std::nullopt;
  // A match that names only a workspace belongs to no thought or block and must add nothing to the
  // result.
  SearchMatch workspace;
  workspace.workspaceID = "W";
  const CurrentWritingMatches matches = currentWritingMatches(
      {writingMatch(ContentRef::block("P1"), "P1"), writingMatch(ContentRef::block("P2"), "P2"), workspace,
       writingMatch(ContentRef::block("S"), "S"), writingMatch(ContentRef::block("S"), std::nullopt)},
      library);
  // P1 and P2 both lie in T1, so they merge into one target and the later P2 replaces P1 as its
  // passage. S is in no thought and stands for itself; its second match has no passage, which
  // removes the one set by the first.
  EXPECT_EQ(matches.matched, (QSet<ContentRef>{ContentRef::thought("T1"), ContentRef::block("S")}));
  EXPECT_EQ(matches.passages.value(ContentRef::thought("T1")), "P2");
  EXPECT_FALSE(matches.passages.contains(ContentRef::block("S")));
}

} // namespace
} // namespace velmora::testing
