// The history's store operations on a real store: opening the page records
// one Back place, Find is ignored under the settings, and a reset ledger
// takes the history's places out of Back and Forward.
#include "ActivityTestSupport.h"

#include "Velmora/activity/HistoryStoreOperations.h"
#include "Velmora/store/ActivityRecording.h"

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Runs the history's operations against an opened store and checks three things together: the
// session's state, the Back list and the calls the ledger received. The history must be shown
// first, through browseHistory, before a day is opened or the ledger cleared. A place in the Back
// list carries activity when it was left from the history and none when it was left from the
// writing.
class HistoryStoreOperationsTest : public ::testing::Test {
protected:
  AppStore& openStore() { return library.open(sampleArchive(library.clock.now())); }
  ActivitySession& session() { return library.neighbours.history(); }
  NavigationHistory& navigation() { return library.neighbours.navigation; }

  ActivityStore library;
};

TEST_F(HistoryStoreOperationsTest, OpeningTheHistoryRecordsOneBackPlaceAndReturnsToTheOverview) {
  AppStore& store = openStore();
  store.neighbours().browsing().browseHistory(store);
  EXPECT_TRUE(historyVisible(store));
  ASSERT_EQ(navigation().back().size(), 1u);
  EXPECT_FALSE(navigation().back().back().activity) << "the place left was the writing";

  // Set by hand so that the second browseHistory can be seen to clear it again.
  session().write([](ActivitySnapshot& s) { s.loaded = true; });
  showHistoryDay(store, session(), session().today());
  ASSERT_EQ(navigation().back().size(), 2u);
  EXPECT_TRUE(navigation().back().back().activity);

  store.neighbours().browsing().browseHistory(store);
  EXPECT_EQ(navigation().back().size(), 2u) << "already shown: nothing recorded";
  EXPECT_FALSE(session().state().day);
  EXPECT_FALSE(session().state().loaded);
}

TEST_F(HistoryStoreOperationsTest, FindUnderTheSettingsChangesNothing) {
  AppStore& store = openStore();
  store.neighbours().browsing().browseHistory(store);
  // Gives Find an open day and a selection to lose; together with the searchFocus id they show
  // that nothing was touched.
  session().write([&](ActivitySnapshot& s) {
    s.day = session().today();
    s.selection = "g";
  });
  store.updateInterface([](InterfaceState& ui) { ui.showSettings = true; });
  const QUuid focus = session().searchFocus();
  store.neighbours().browsing().searchHistory(store);
  EXPECT_EQ(session().state().day, session().today());
  EXPECT_EQ(session().state().selection, "g");
  EXPECT_EQ(session().searchFocus(), focus);
}

TEST_F(HistoryStoreOperationsTest, AResetLedgerDropsTheHistorysPlacesFromBackAndForward) {
  AppStore& store = openStore();
  store.neighbours().browsing().browseHistory(store);
  session().write([](ActivitySnapshot& s) { s.loaded = true; });
  showHistoryDay(store, session(), session().today());
  ASSERT_EQ(navigation().back().size(), 2u);

  clearActivity(store);
  EXPECT_EQ(library.neighbours.ledger().calls, std::vector<std::string>{"resetPresentation"});
  // Back held the writing and the history's overview. Only the place without activity survives,
  // and the open day and its groups are gone from the session.
  ASSERT_EQ(navigation().back().size(), 1u);
  EXPECT_FALSE(navigation().back().front().activity);
  EXPECT_FALSE(session().state().day);
  EXPECT_TRUE(session().state().groups.isEmpty());
}

} // namespace
} // namespace velmora::testing
