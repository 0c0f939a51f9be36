// Every way to open something, from the canvas of a gathered, unsaved
// workspace, with "Keep this workspace?" answered later, as a person answers
// it: nothing changes while the question is open; once it is answered,
// "Save workspace" and "Don’t save" show what was asked for (the passage of
// a search result or a reminder revealed, the restored workspace's notice
// gone), and Cancel leaves everything as it was. What the opening opens is
// read again after the answer: writing that went, a library that became
// read-only or a Back place that went meanwhile are taken into account.
#include "ShellStoreFixture.h"
#include "tests/support/HeldLeaveQuestion.h"

#include "Velmora/activity/ActivitySession.h"
#include "Velmora/activity/HistoryStoreOperations.h"
#include "Velmora/dates/ReminderOpening.h"
#include "Velmora/library/LocalSearchIndex.h"
#include "Velmora/shell/NoticeActions.h"
#include "Velmora/store/ContentOpening.h"
#include "Velmora/store/Exploring.h"
#include "Velmora/store/InternalLinks.h"
#include "Velmora/store/NavigationHistory.h"
#include "Velmora/store/NewThought.h"
#include "Velmora/store/PageBrowsing.h"
#include "Velmora/store/SearchMatch.h"
#include "Velmora/store/SearchResultOpening.h"
#include "Velmora/store/WorkspaceOpening.h"

#include "core/activity/DayCalendar.h"
#include "core/model/Availability.h"

#include <QTimeZone>

namespace velmora::testing {
namespace {

using Choice = KeepWorkspaceAnswer::Choice;

// Public: the tables below reach into it.
class OpeningWithTheAnswerHeld : public ShellStoreFixture {
public:
  using ShellStoreFixture::clock;
  using ShellStoreFixture::store;

  // The store's window-side opening (links, restores) goes through this
  // test's context, as the shell's does.
  class Neighbours final : public QuietNeighbours {
  public:
    // Only a reference to the test is kept, so this can be made before there is any store or
    // context.
    explicit Neighbours(OpeningWithTheAnswerHeld& test) : content_(test) {}
    ContentOperationsSeam& contentOperations() override { return content_; }

  private:
    class Content final : public QuietContentOperations {
    public:
      explicit Content(OpeningWithTheAnswerHeld& test) : test_(test) {}
      void open(AppStore& store, const ContentRef& ref, OpenRequest request) override {
        // The qualified name is needed: inside this method a plain open would find the method
        // itself. The context is read at each call, so the one made by the latest start() is used,
        // and start() must have run by then.
        velmora::open(store, *test_.context, ref, request);
      }

    private:
      OpeningWithTheAnswerHeld& test_;
    };
    Content content_;
  };

  void SetUp() override {
    ShellStoreFixture::SetUp();
    // Set before any start(), so that the stores made there find these neighbours in place.
    neighbours = std::make_unique<Neighbours>(*this);
  }

  // A new store on the canvas of "W", gathered and unsaved, around Anchor.
  // Beacon holds two passages; Cove and Beacon are cards of the saved
  // workspace "V"; "S" is a standalone task in Dune. Back leads to Beacon,
  // Forward to Dune.
  void start() {
    LibraryOpening opening;
    opening.file = QDir(libraryFolder()).filePath(QStringLiteral("collection.sqlite"));
    opening.existed = true;
    Collection& library = opening.archive.collection;
    const auto paragraph = [](const char* id, const char* text) {
      Block block = Block::make(QString::fromLatin1(id), BlockKind::paragraph, QString::fromLatin1(text));
      return block;
    };
    anchor = addThought(library, QStringLiteral("Anchor"), {paragraph("a1", "Anchor")}, clock.now());
    beacon = addThought(library, QStringLiteral("Beacon"),
                        {paragraph("b1", "Beacon"), paragraph("b2", "The second passage")}, clock.now());
    cove = addThought(library, QStringLiteral("Cove"), {paragraph("c1", "Cove")}, clock.now());
    Block task = Block::make(QStringLiteral("S"), BlockKind::todo, QStringLiteral("Water plants"));
    task.task = TaskPlanning::make(true, clock.now());
    dune = addThought(library, QStringLiteral("Dune"), {paragraph("d1", "Dune"), task}, clock.now());
    // Listed in Dune (as a standalone task is), yet on its own.
    Block standalone = *library.blocks.find(task.id);
    // addThought() has already put the block into the library, so a copy is changed and set back
    // under the same id.
    standalone.task->standalone = true;
    library.blocks.set(standalone.id, standalone);

    Workspace kept = Workspace::make(QStringLiteral("V"), QStringLiteral("Voyage"), std::nullopt,
                                     {Card{cove, 0, 0, true}, Card{beacon, 300, 0, true}}, clock);
    // Being saved, "V" can be opened and left without a question of its own. It holds Beacon as a
    // card, which is what exploring from Beacon leads to.
    kept.saved = true;
    kept.curated = true;
    library.workspaces.set(kept.id, kept);
    Workspace gathered = Workspace::make(QStringLiteral("W"), QStringLiteral("Untitled workspace"), anchor,
                                         {Card{anchor, 0, 0, true}}, clock);
    // Left unsaved, unlike "V": this is the state in which leaving asks the question, and the
    // tests look at saved to see which answer took effect.
    gathered.curated = true;
    library.workspaces.set(gathered.id, gathered);
    // Focus on Anchor, inside "W", with the canvas showing. This is the state that
    // onGatheredCanvas() recognises and that Cancel has to leave alone.
    opening.archive.session = AppSession{anchor, QStringLiteral("W"), true};

    // Each store reads the pages it shows from preferences of its own.
    context.reset();
    // The context was built from the navigation and the question, and the store goes with its
    // preferences. Both users are dropped before the things they use are replaced below.
    store.reset();
    // The counter gives every start() a file of its own, preferences-1.ini, then
    // preferences-2.ini, so a page shown in one round does not carry over into the next.
    preferences = std::make_unique<Preferences>(folder.filePath(QStringLiteral("preferences-%1.ini").arg(++stores)));
    question = std::make_unique<HeldLeaveQuestion>();
    navigation = std::make_unique<NavigationHistory>();
    makeStore(std::move(opening));
    // The question asks for the store through a function, so it gets the store that is there when
    // it is asked. The navigation is passed as the object made just above, which is why a new
    // context is needed in each round.
    context.emplace(OpeningContext{*navigation, question->check([this] { return store.get(); })});
    // Comes after makeStore(), because placeShowing() reads the store. One place lies each way:
    // Beacon behind, Dune ahead.
    navigation->replace({placeShowing(beacon)}, {placeShowing(dune)});
    // The base for the new thought cases: one more than this when a thought was made, the same
    // number when the library refused it.
    thoughtsAtStart = store->archive().collection.thoughts.size();
  }

  // The place that showed `ref` in the editor, outside any workspace.
  NavigationLocation placeShowing(const ContentRef& ref) {
    // Starts from the present place and replaces what ties it to the canvas: the session, the
    // selected card and the viewport. Without that, going back would carry parts of "W" along.
    NavigationLocation place = navigationLocation(*store);
    place.session = AppSession{ref, std::nullopt, false};
    place.selectedCard.reset();
    place.viewport.reset();
    return place;
  }

  // Edits a copy and hands the store the whole archive in one step, so the store never sees a
  // half-made change, such as a block gone while its thought still lists it.
  void change(const std::function<void(Archive&)>& edit) {
    Archive next = store->archive();
    edit(next);
    store->setArchive(std::move(next));
  }

  void trashThought(const ContentRef& ref) {
    change([&](Archive& next) {
      // The thought must exist, as the result of find() is used unchecked. Trashing only sets a
      // time: the thought stays in the collection, so an opening that checked for presence alone
      // would still find it.
      Thought thought = *next.collection.thoughts.find(ref.rawID);
      thought.trashed = clock.now();
      next.collection.thoughts.set(thought.id, thought);
    });
  }

  const Workspace* workspace(const char* id) const {
    // Null when there is no such workspace, which is how the tests see that "Don’t save" removed
    // it.
    return store->archive().collection.workspaces.find(QString::fromLatin1(id));
  }

  // The gathered workspace's canvas, with no page over it.
  bool onGatheredCanvas() const {
    const AppSession& session = store->archive().session;
    const InterfaceState& ui = store->interface();
    // The page, the Tasks list and the search are checked as well, since each of them can lie over
    // a canvas whose session has not changed.
    return session.workspaceID == QStringLiteral("W") && session.onCanvas && !ui.browserDestination &&
           !ui.browsingTasks && !ui.showSearch;
  }

  // The writing in the editor, with nothing over it.
  bool editorShows(const ContentRef& ref) const {
    const AppSession& session = store->archive().session;
    const InterfaceState& ui = store->interface();
    // The workspace is left out on purpose of this check: a link followed inside "W" also ends in
    // the editor. A case that must have left the workspace checks workspaceID itself.
    return session.focused == ref && !session.onCanvas && !ui.browserDestination && !ui.browsingTasks && !ui.showSearch;
  }

  // The editor is asked to scroll to the block of `ref`.
  bool reveals(const ContentRef& ref, const char* blockID) const {
    const std::optional<EditorRevealRequest>& reveal = store->interface().editorReveal;
    // Opening the right thought is not enough: the request has to name both the thought and the
    // block. Without a request the answer is false, even with the thought showing.
    return editorShows(ref) && reveal && reveal->ref == ref && reveal->blockID == QString::fromLatin1(blockID);
  }

  bool canvasOf(const char* id) const {
    const AppSession& session = store->archive().session;
    return session.workspaceID == QString::fromLatin1(id) && session.onCanvas && !store->interface().browsingTasks &&
           !store->interface().browserDestination;
  }

  ActivitySession& history() {
    // Made on first use and then kept through every later start(). That works because the opening
    // function reads the context when called and so never holds one from an earlier round.
    if (!activity) {
      activity = std::make_unique<ActivitySession>(clock, zone, search);
      activity->setOpening([this]() -> std::optional<OpeningContext> { return context; });
    }
    return *activity;
  }

  ContentRef anchor, beacon, cove, dune;
  qsizetype thoughtsAtStart = 0;
  int stores = 0;
  std::unique_ptr<HeldLeaveQuestion> question;
  std::unique_ptr<NavigationHistory> navigation;
  // Optional so that start() can drop it before the navigation and the question it was built from
  // are replaced.
  std::optional<OpeningContext> context;
  // A fixed zone keeps the reckoning of days the same on whatever machine the test runs.
  FixedZone zone{QTimeZone("Europe/Berlin")};
  // The session below is given this index, so it is declared first and destroyed last.
  LocalSearchIndex search;
  std::unique_ptr<ActivitySession> activity;
};

using Fixture = OpeningWithTheAnswerHeld;

// One row of the table: how to open something and how to tell that it was opened. For a way that
// asks, shows must be false on the canvas of "W", because it is checked there before the answer
// and again after Cancel. Only the link turns asks off.
struct Way {
  const char* name;
  std::function<void(Fixture&)> open;
  // What the person sees once the opening went on.
  std::function<bool(const Fixture&)> shows;
  // Whether leaving the gathered workspace asks at all.
  bool asks = true;
};

std::vector<Way> everyWayToOpen() {
  return {
      {"a thought", [](Fixture& f) { open(*f.store, *f.context, f.cove, OpenRequest{}); },
       [](const Fixture& f) { return f.editorShows(f.cove) && !f.store->archive().session.workspaceID; }},
      {"a standalone task",
       [](Fixture& f) { open(*f.store, *f.context, ContentRef::block(QStringLiteral("S")), OpenRequest{}); },
       [](const Fixture& f) { return f.store->interface().browsingTasks; }},
      {"a workspace", [](Fixture& f) { openWorkspace(*f.store, *f.context, QStringLiteral("V")); },
       [](const Fixture& f) { return f.canvasOf("V"); }},
      {"a new thought", [](Fixture& f) { newThought(*f.store, *f.context); },
       [](const Fixture& f) {
         // Three things together: one thought more than at the start, that thought in the editor,
         // and the keyboard meant for writing. The focus is checked for being there before it is
         // read.
         const AppSession& session = f.store->archive().session;
         return f.store->archive().collection.thoughts.size() == f.thoughtsAtStart + 1 && session.focused &&
                f.editorShows(*session.focused) && f.store->interface().editorFocusIntent == EditorFocusIntent::editing;
       }},
      {"the Library page", [](Fixture& f) { browseLibrary(*f.store, *f.context, std::nullopt); },
       [](const Fixture& f) { return f.store->interface().browserDestination == BrowserDestination::library; }},
      {"the Tasks page", [](Fixture& f) { browseTasks(*f.store, *f.context, std::nullopt); },
       [](const Fixture& f) { return f.store->interface().browsingTasks; }},
      {"the History page", [](Fixture& f) { f.history().browse(*f.store); },
       [](const Fixture& f) { return f.store->interface().browserDestination == BrowserDestination::history; }},
      {"Back", [](Fixture& f) { traverseNavigation(*f.store, *f.navigation, false, f.context->ensureCanLeave); },
       [](const Fixture& f) { return f.editorShows(f.beacon); }},
      {"Forward", [](Fixture& f) { traverseNavigation(*f.store, *f.navigation, true, f.context->ensureCanLeave); },
       [](const Fixture& f) { return f.editorShows(f.dune); }},
      {"a search result",
       [](Fixture& f) {
         SearchMatch result;
         result.ref = f.beacon;
         // The second passage, not the first, so that a reveal of "b2" differs from simply opening
         // Beacon at its top.
         result.passageID = QStringLiteral("b2");
         openSearchResult(*f.store, *f.context, result);
       },
       [](const Fixture& f) { return f.reveals(f.beacon, "b2"); }},
      {"a workspace in the search results",
       [](Fixture& f) {
         SearchMatch result;
         // With only a workspace id and no writing set, the result has to lead to the canvas and
         // not to the editor.
         result.workspaceID = QStringLiteral("V");
         openSearchResult(*f.store, *f.context, result);
       },
       [](const Fixture& f) { return f.canvasOf("V"); }},
      {"a reminder", [](Fixture& f) { openReminderWriting(*f.store, *f.context, QStringLiteral("b2")); },
       [](const Fixture& f) { return f.reveals(f.beacon, "b2"); }},
      {"a restored workspace",
       [](Fixture& f) {
         // Sets up what a restore leaves behind: the notice and the id it refers to. Both have to
         // be there before the opening, or their absence afterwards would prove nothing.
         f.store->updateInterface([](InterfaceState& ui) {
           ui.notice = kWorkspaceRestoredNotice;
           ui.restoredWorkspaceID = QStringLiteral("V");
         });
         // The opened callback is handed on to openWorkspace(), so it can run after the answer.
         // Dropping it here would leave the notice standing, and the check below would fail.
         openRestoredWorkspace(*f.store, [&f](const QString& id, std::function<void()> opened) {
           openWorkspace(*f.store, *f.context, id, std::move(opened));
         });
       },
       [](const Fixture& f) {
         return f.canvasOf("V") && !f.store->interface().notice && !f.store->interface().restoredWorkspaceID;
       }},
      // Within the open workspace: nothing is asked.
      {"a link", [](Fixture& f) { followWritingLink(*f.store, QStringLiteral("velmora://thought/") + f.cove.rawID); },
       [](const Fixture& f) { return f.editorShows(f.cove); }, false},
      {"a history entry", [](Fixture& f) { openActivityThought(*f.store, f.history(), f.dune.rawID); },
       [](const Fixture& f) { return f.editorShows(f.dune); }},
      {"exploring", [](Fixture& f) { explore(*f.store, *f.context, f.beacon); },
       [](const Fixture& f) { return f.canvasOf("V") && f.store->interface().selectedCard == f.beacon; }},
      {"a new workspace", [](Fixture& f) { startWorkspace(*f.store, *f.context, f.cove); },
       [](const Fixture& f) {
         // Neither "W" nor "V" may be showing, so the workspace has to be a new one, with the
         // thought it was started from as the selected card.
         const std::optional<Workspace> shown = f.store->workspace();
         return shown && shown->id != QStringLiteral("W") && shown->id != QStringLiteral("V") &&
                f.store->archive().session.onCanvas && f.store->interface().selectedCard == f.cove;
       }},
  };
}

const char* nameOf(Choice choice) {
  switch (choice) {
  case Choice::save: return "Save workspace";
  case Choice::discard: return "Don't save";
  case Choice::cancel: return "Cancel";
  }
  // Reached only by a value outside the three choices. The switch has no default, so a compiler
  // can point out a choice added later.
  return "";
}

// Each way is tried with all three answers, each time from a fresh start(), so no answer builds on
// what an earlier one left.
TEST_F(OpeningWithTheAnswerHeld, EveryWayToOpenGoesOnOnlyOnceTheQuestionIsAnswered) {
  for (const Way& way : everyWayToOpen()) {
    for (const Choice choice : {Choice::save, Choice::discard, Choice::cancel}) {
      // Names the way and the answer in every failure below, as the same lines run for the whole
      // table.
      SCOPED_TRACE(std::string(way.name) + ", answered " + nameOf(choice));
      start();
      way.open(*this);
      // Without a question there is no answer to vary, so one round is enough and the break leaves
      // the loop over the choices. "W" has to survive, still unsaved.
      if (!way.asks) {
        EXPECT_FALSE(question->open());
        settle();
        EXPECT_TRUE(way.shows(*this));
        ASSERT_TRUE(workspace("W"));
        EXPECT_FALSE(workspace("W")->saved);
        break;
      }
      ASSERT_TRUE(question->open());
      // Start() makes a new question, so exactly one entry means that this opening asked once, and
      // about the right workspace.
      EXPECT_EQ(question->asked, std::vector<QString>{QStringLiteral("Untitled workspace")});
      // Nothing moves while the question is open.
      settle();
      // Checked after events have run, so an opening that was merely put off, and did not wait for
      // the answer, would show here.
      EXPECT_TRUE(onGatheredCanvas());
      EXPECT_FALSE(way.shows(*this));

      // The title goes along with every choice, but only saving may use it, as the check on the
      // title below shows.
      ASSERT_TRUE(question->answer(choice, QStringLiteral("Harbour walk")));
      settle();
      EXPECT_FALSE(question->open());
      switch (choice) {
      case Choice::save:
        EXPECT_TRUE(way.shows(*this));
        ASSERT_TRUE(workspace("W"));
        EXPECT_TRUE(workspace("W")->saved);
        EXPECT_EQ(workspace("W")->title, QStringLiteral("Harbour walk"));
        break;
      case Choice::discard:
        EXPECT_TRUE(way.shows(*this));
        // The workspace is gone from the collection altogether, not merely marked as trashed.
        EXPECT_FALSE(workspace("W"));
        break;
      case Choice::cancel:
        EXPECT_FALSE(way.shows(*this));
        EXPECT_TRUE(onGatheredCanvas());
        ASSERT_TRUE(workspace("W"));
        EXPECT_FALSE(workspace("W")->saved);
        // Still the one place that start() put there, so an abandoned opening leaves no trace in
        // Back.
        EXPECT_EQ(navigation->back().size(), 1U);
        break;
      }
    }
  }
}

// A row for the second test: the change comes between the question and the answer, and shows tells
// what has to be on screen after saving.
struct Meanwhile {
  const char* name;
  std::function<void(Fixture&)> open;
  // What changes while the question is open.
  std::function<void(Fixture&)> change;
  // What the person sees once "Save workspace" is chosen.
  std::function<bool(const Fixture&)> shows;
};

TEST_F(OpeningWithTheAnswerHeld, WhatChangedWhileTheQuestionWasOpenIsReadAgain) {
  const auto staysOnTheKeptWorkspace = [](const Fixture& f) {
    // Saving "W" and opening the target are separate outcomes: the answer is honoured and the
    // workspace is saved, though there is nothing left to open and the canvas stays.
    return f.onGatheredCanvas() && f.workspace("W") && f.workspace("W")->saved;
  };
  const std::vector<Meanwhile> cases{
      {"the thought went to the Trash", [](Fixture& f) { open(*f.store, *f.context, f.cove, OpenRequest{}); },
       [](Fixture& f) { f.trashThought(f.cove); }, staysOnTheKeptWorkspace},
      {"the standalone task was deleted",
       [](Fixture& f) { open(*f.store, *f.context, ContentRef::block(QStringLiteral("S")), OpenRequest{}); },
       [](Fixture& f) {
         f.change([&](Archive& next) {
           Thought holder = *next.collection.thoughts.find(f.dune.rawID);
           // The id is taken out of Dune's list as well as the block out of the collection, so
           // Dune does not go on listing a block that is gone.
           std::erase(holder.blocks, QStringLiteral("S"));
           next.collection.thoughts.set(holder.id, holder);
           next.collection.blocks.remove(QStringLiteral("S"));
         });
       },
       staysOnTheKeptWorkspace},
      {"the workspace went to the Trash", [](Fixture& f) { openWorkspace(*f.store, *f.context, QStringLiteral("V")); },
       [](Fixture& f) {
         f.change([&](Archive& next) {
           Workspace trashed = *next.collection.workspaces.find(QStringLiteral("V"));
           // The workspace can still be found by its id afterwards. Only the time set here tells
           // the opening that it is in the Trash.
           trashed.trashed = f.clock.now();
           next.collection.workspaces.set(trashed.id, trashed);
         });
       },
       staysOnTheKeptWorkspace},
      {"the passage left the thought",
       [](Fixture& f) { openReminderWriting(*f.store, *f.context, QStringLiteral("b2")); },
       [](Fixture& f) {
         f.change([&](Archive& next) {
           Thought holder = *next.collection.thoughts.find(f.beacon.rawID);
           // Beacon keeps "b1", so the thought can still be opened. What has to be dropped is the
           // request to scroll to "b2".
           std::erase(holder.blocks, QStringLiteral("b2"));
           next.collection.thoughts.set(holder.id, holder);
           next.collection.blocks.remove(QStringLiteral("b2"));
         });
       },
       [](const Fixture& f) { return f.editorShows(f.beacon) && !f.store->interface().editorReveal; }},
      {"the searched passage left the thought",
       [](Fixture& f) {
         SearchMatch result;
         result.ref = f.beacon;
         // The result is made before the change and still names "b2" when the answer comes, so the
         // passage has to be looked up again by then.
         result.passageID = QStringLiteral("b2");
         openSearchResult(*f.store, *f.context, result);
       },
       [](Fixture& f) {
         f.change([&](Archive& next) {
           Thought holder = *next.collection.thoughts.find(f.beacon.rawID);
           std::erase(holder.blocks, QStringLiteral("b2"));
           next.collection.thoughts.set(holder.id, holder);
           next.collection.blocks.remove(QStringLiteral("b2"));
         });
       },
       [](const Fixture& f) { return f.editorShows(f.beacon) && !f.store->interface().editorReveal; }},
      // Then the answer changes nothing either.
      {"a new thought, the library read-only", [](Fixture& f) { newThought(*f.store, *f.context); },
       [](Fixture& f) { f.store->saving().hold(); },
       [](const Fixture& f) {
         // Saving is held before the answer comes, so even "Save workspace" leaves "W" unsaved,
         // and the number of thoughts stays as it was at the start.
         return f.onGatheredCanvas() && f.store->archive().collection.thoughts.size() == f.thoughtsAtStart &&
                f.workspace("W") && !f.workspace("W")->saved;
       }},
      {"a new workspace, the library read-only", [](Fixture& f) { startWorkspace(*f.store, *f.context, f.cove); },
       [](Fixture& f) { f.store->saving().hold(); },
       [](const Fixture& f) {
         // The two are "V" and "W", so no third workspace was started.
         return f.onGatheredCanvas() && f.store->archive().collection.workspaces.size() == 2 && f.workspace("W") &&
                !f.workspace("W")->saved;
       }},
      // The Back place is found again: Beacon went, so Back reaches Cove.
      {"the Back place went to the Trash",
       [](Fixture& f) {
         // The last place in the list is the nearest one. Back would reach Beacon first, and once
         // Beacon is in the Trash it passes on to Cove.
         f.navigation->replace({f.placeShowing(f.cove), f.placeShowing(f.beacon)}, {});
         traverseNavigation(*f.store, *f.navigation, false, f.context->ensureCanLeave);
       },
       [](Fixture& f) { f.trashThought(f.beacon); },
       [](const Fixture& f) { return f.editorShows(f.cove) && f.workspace("W") && f.workspace("W")->saved; }},
  };
  for (const Meanwhile& each : cases) {
    SCOPED_TRACE(each.name);
    start();
    each.open(*this);
    ASSERT_TRUE(question->open());
    // The opening is already waiting at this point. Making the change before it would test an
    // ordinary opening of something missing instead.
    each.change(*this);
    // Saving is the answer in every case, since it lets the opening go on and keeps "W" there to
    // be checked.
    ASSERT_TRUE(question->answer(Choice::save));
    settle();
    EXPECT_TRUE(each.shows(*this));
  }
}

} // namespace
} // namespace velmora::testing
