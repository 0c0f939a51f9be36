// Exploring writing: reusing the right workspace (the open one first), or
// starting a new exploring workspace around the writing without an undo
// step, titled uniquely, with its linked writing on rings around it.
#include "StoreTestSupport.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "Velmora/store/Exploring.h"

#include "core/model/Availability.h"

#include <gmock/gmock.h>

namespace velmora::testing {
namespace {

// Each test writes a small library to disk, opens a store on it, calls explore or startWorkspace
// and reads the result back from the archive, the interface state, the navigation history and the
// neighbours' log. The opening context stands between call and result: it counts the leave
// question and either passes the continuation on or drops it. A derived fixture reuses the same
// set-up and adds workspaces through a hook that runs before the library is written. The helper
// here builds the kept card that whole-card comparisons expect.
Card keptCard(const ContentRef& ref) {
  Card card{ref};
  card.kept = true;
  return card;
}

class Exploring : public ::testing::Test {
protected:
  // The hook is virtual, so it has to run from here and not from a constructor, where a derived
  // override would not be reached. The log is cleared last so that entries from opening the
  // library are not counted.
  void SetUp() override {
    Archive stored;
    stored.collection = libraryWithThoughts({"A", "B", "C"}, library.clock.now());
    a = ContentRef::thought(thoughtTitled(stored.collection, "A"));
    b = ContentRef::thought(thoughtTitled(stored.collection, "B"));
    c = ContentRef::thought(thoughtTitled(stored.collection, "C"));
    // A is the first end of one link and the second end of the other, so both ways of being linked
    // must reach the ring.
    connect(stored.collection, a, c);
    connect(stored.collection, b, a);
    stored.session = AppSession{a, std::nullopt, false};
    stored.activity = ActivityLedger{ActivityPolicy::fresh(library.clock.now(), true), std::nullopt, {}};
    prepare(stored);
    library.writeLibrary(stored);
    store = &library.open();
    library.neighbours.clear();
  }

  virtual void prepare(Archive&) {}

  // Null when no workspace is open or its id is not in the collection. The pointer leads into the
  // store's current archive, so fetch it again after a change.
  const Workspace* opened() const {
    const auto& id = store->archive().session.workspaceID;
    return id ? store->archive().collection.workspaces.find(*id) : nullptr;
  }

  long logged(const std::string& prefix) const {
    return std::ranges::count_if(library.neighbours.log,
                                 [&](const std::string& entry) { return entry.starts_with(prefix); });
  }

  TemporaryLibrary library;
  AppStore* store = nullptr;
  ContentRef a, b, c;
  NavigationHistory navigation;
  int asked = 0;
  // Read at the moment the question is asked; false drops the continuation uncalled, which is how
  // a refusal looks to explore.
  bool mayLeave = true;
  // Answers later, as a person does, when the question is asked.
  HeldLeaveQuestion question;
  // The store is still null when this member is built, so the check gets a function that looks it
  // up later. Keep the member below navigation and question, which its initializer uses.
  OpeningContext context{navigation,
                         [this, check = question.check([this] { return store; })](std::function<void()> leave) {
                           ++asked;
                           if (mayLeave) check(std::move(leave));
                         }};
};

TEST_F(Exploring, StartingMakesAnUnsavedWorkspaceInThreeAssignmentsWithoutAnUndoStep) {
  // A page is opened first so that the checks below can show exploring closes it.
  store->updateInterface([](InterfaceState& ui) {
    ui.showTrash = true;
    ui.browserDestination = BrowserDestination::library;
  });
  const std::int64_t assignments = store->revisions().archive;
  const Archive::Histories histories = store->archive().history;
  const std::optional<ActivityLedger> ledger = store->archive().activity;

  explore(*store, context, a);

  EXPECT_EQ(store->revisions().archive - assignments, 3);
  const Workspace* workspace = opened();
  ASSERT_TRUE(workspace);
  EXPECT_EQ(workspace->title, QStringLiteral("A"));
  EXPECT_FALSE(workspace->manualTitle);
  EXPECT_FALSE(workspace->saved);
  EXPECT_FALSE(workspace->curated);
  EXPECT_EQ(workspace->center, a);
  EXPECT_EQ(workspace->opened, library.clock.now());
  // The writing in the middle, what it is linked to on the first ring.
  ASSERT_EQ(workspace->cards.size(), 3u);
  EXPECT_EQ(workspace->cards[0], keptCard(a));
  EXPECT_EQ(workspace->cards[1].ref, b);
  EXPECT_EQ(workspace->cards[1].x, 470);
  EXPECT_EQ(workspace->cards[1].y, 0);
  EXPECT_EQ(workspace->cards[2].ref, c);
  // The ring reaches 470 across and 340 down, and the second card sits 60 degrees on from the
  // first: 470 * cos 60 = 235 and 340 * sin 60 = about 294.4. The first card is at angle 0, so its
  // place can be compared exactly.
  EXPECT_NEAR(workspace->cards[2].x, 235, 1e-9);
  EXPECT_NEAR(workspace->cards[2].y, 340 * std::sqrt(3.0) / 2, 1e-9);
  EXPECT_FALSE(workspace->cards[1].kept || workspace->cards[2].kept);

  EXPECT_EQ(store->archive().session, (AppSession{a, workspace->id, true}));
  EXPECT_EQ(store->interface().selectedCard, a);
  EXPECT_FALSE(store->interface().showTrash);
  EXPECT_FALSE(store->interface().browserDestination);
  EXPECT_EQ(navigation.back().size(), 1u);
  EXPECT_EQ(asked, 1);
  // No undo step, no ledger event; naming and discovery asked at once.
  EXPECT_EQ(store->archive().history, histories);
  EXPECT_EQ(store->archive().activity, ledger);
  EXPECT_EQ(logged("intelligence.scheduleNaming 0"), 1);
  EXPECT_EQ(logged("discovery.schedule"), 1);
  EXPECT_TRUE(store->saving().scheduled());
}

TEST_F(Exploring, ABlockStartsAnUntitledWorkspaceMadeUnique) {
  Archive next = store->archive();
  // This title differs in case and spacing but still counts as the same name, which forces the (2)
  // below.
  next.collection.workspaces.set(
      QStringLiteral("X"),
      Workspace::make(QStringLiteral("X"), QStringLiteral("untitled   WORKSPACE"), std::nullopt, {}, library.clock));
  store->setArchive(std::move(next));
  const ContentRef block = ContentRef::block(firstBlockOf(store->archive().collection, b.rawID));

  startWorkspace(*store, context, block);

  ASSERT_TRUE(opened());
  EXPECT_EQ(opened()->title, QStringLiteral("Untitled workspace (2)"));
  // True although nobody typed the title: a number was added to make it unique. The title taken
  // unchanged from a thought in the test above leaves this false.
  EXPECT_TRUE(opened()->manualTitle);
  EXPECT_EQ(opened()->center, block);
}

TEST_F(Exploring, ARefusedLeaveOrUnavailableWritingChangesNothing) {
  const Archive before = store->archive();
  mayLeave = false;
  explore(*store, context, a);
  // Leaving is allowed again so that the next two calls must fail for their own reasons, a missing
  // thought and a held store.
  mayLeave = true;
  explore(*store, context, ContentRef::thought(QStringLiteral("missing")));
  store->saving().hold();
  startWorkspace(*store, context, a);

  EXPECT_EQ(store->archive(), before);
  EXPECT_TRUE(navigation.back().empty());
}

// A library that already has workspaces around the writing.
class ExploringExisting : public Exploring {
protected:
  void prepare(Archive& stored) override {
    Workspace saved =
        Workspace::make(QStringLiteral("saved"), QStringLiteral("Saved"), c, {keptCard(c), keptCard(a)}, library.clock);
    saved.saved = true;
    Workspace centred =
        Workspace::make(QStringLiteral("centred"), QStringLiteral("A"), a, {keptCard(a)}, library.clock);
    // Makes this the most recently opened of the three, so recency alone would pick it over the
    // saved one.
    centred.opened = library.clock.now().adding(60);
    Card suggestion{b};
    suggestion.suggested = true;
    Workspace open =
        Workspace::make(QStringLiteral("open"), QStringLiteral("Open"), c, {keptCard(c), suggestion}, library.clock);
    for (const Workspace& w : {saved, centred, open}) stored.collection.workspaces.set(w.id, w);
  }
};

TEST_F(ExploringExisting, ASavedWorkspaceHoldingTheWritingOpensWithItsCardSelected) {
  // Saved and centred elsewhere beats unsaved and centred on it, however recent.
  explore(*store, context, a);

  ASSERT_TRUE(opened());
  EXPECT_EQ(opened()->id, QStringLiteral("saved"));
  EXPECT_EQ(store->interface().selectedCard, a);
  EXPECT_EQ(logged("activity.event opened workspace:saved Saved"), 1);
  EXPECT_EQ(store->archive().collection.workspaces.size(), 3);
}

TEST_F(ExploringExisting, TheOpenWorkspaceWinsEvenWithOnlyASuggestionOfTheWriting) {
  Archive next = store->archive();
  next.session = AppSession{c, QStringLiteral("open"), true};
  store->setArchive(std::move(next));

  // B is held by no other workspace here, so if suggestions did not count, a fourth workspace
  // would be started.
  explore(*store, context, b);

  EXPECT_EQ(store->archive().session.workspaceID, QStringLiteral("open"));
  EXPECT_EQ(store->interface().selectedCard, b);
  EXPECT_EQ(store->archive().collection.workspaces.size(), 3);
  EXPECT_EQ(asked, 0) << "reopening the open workspace never asks";
}

TEST_F(ExploringExisting, ARefusedLeaveKeepsTheOldWorkspaceAndItsSelection) {
  Archive next = store->archive();
  next.session = AppSession{c, QStringLiteral("open"), true};
  store->setArchive(std::move(next));
  // Selects a card the refused call would replace: A lives in another workspace, so a selection
  // made before the answer would show up below.
  store->selectCard(c);
  mayLeave = false;

  explore(*store, context, a);

  EXPECT_EQ(store->archive().session.workspaceID, QStringLiteral("open"));
  EXPECT_EQ(store->interface().selectedCard, c);
}

} // namespace
} // namespace velmora::testing
