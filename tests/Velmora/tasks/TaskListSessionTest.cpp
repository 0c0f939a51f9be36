/*
 * Drives a task list session by hand and checks its pages, selection, saved state and row
 * patching. Rows go in through accept with a revision number, pages come back from visible(), and
 * a library change reaches rows already accepted through applyMetadataChange. The fixture's clock
 * and delayed calls move only when a test moves them, and what the session wants saved is
 * collected in a list. A second fixture makes pages on a worker, so its tests must let the event
 * loop run before they compare. The last test checks the saved JSON by itself.
 */
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/TaskListSavedState.h"

#include "Velmora/store/DelayedCalls.h"
#include "tests/Velmora/tasks/TaskStoreFixture.h"
#include "tests/support/EventLoop.h"

#include "core/history/EntryComputation.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmora;
using namespace velmora::testing;

namespace task_list_session_test {

QString q(const char* text) {
  return QString::fromUtf8(text);
}

// The text falls back to the id, so a filter can find a row by its id when no text is given. The
// thought is named Errands for each row, which the filter test relies on when it searches by
// thought name.
TaskRecord row(const char* id, const char* text = nullptr, bool checked = false) {
  TaskRecord record;
  record.block = Block::make(q(id), BlockKind::todo, q(text ? text : id), {}, checked);
  record.text = record.block.text;
  record.block.task = TaskPlanning::make(false, Timestamp{1});
  record.sourceID = q("T");
  record.sourceName = q("Errands");
  return record;
}

// The members are declared in the order they depend on each other: the delays take the clock, and
// the session takes both. Reordering them would hand the session objects that are not constructed
// yet.
class SessionTest : public ::testing::Test {
protected:
  // Noon in Berlin on 15 October 2025, which is the today that the planned and due days in these
  // tests are placed around.
  ManualClock clock{Timestamp::fromUnixSeconds(1760522400.0)};
  ManualDelayedCalls delays{&clock};
  TaskListSession session{berlinDates(clock), delays};
  std::vector<QByteArray> saves;

  void SetUp() override {
    session.setSave([this](QByteArray saved) { saves.push_back(saved); });
  }

  // Ids in page order, context rows included, so a test that cares about the difference must also
  // look at isContext.
  std::vector<QString> shown() const {
    std::vector<QString> ids;
    for (const TaskRecord& r : session.visible()) ids.push_back(r.id());
    return ids;
  }
  QSet<QString> selected() const { return session.state().selected; }

  // A, B, P (completed, so on All only as C's context), C inside P, D.
  void acceptFiveRows() {
    // P is completed and would not be on All by itself. It is listed because the open row C names
    // it as an ancestor.
    std::vector<TaskRecord> rows = {row("A"), row("B"), row("P", "p", true), row("C"), row("D")};
    for (int i = 0; i < 5; ++i) rows[static_cast<std::size_t>(i)].position = i;
    rows[3].ancestorIDs = {q("P")};
    session.setPage(TaskListPage::all);
    session.accept(rows, 1);
    // Saves caused by the setup are dropped, so a test counts only those of its own steps.
    saves.clear();
  }
};

TEST_F(SessionTest, ClicksSelectAloneToggleAndRangeAndSkipContextRows) {
  acceptFiveRows();
  ASSERT_EQ(shown(), (std::vector<QString>{q("A"), q("B"), q("P"), q("C"), q("D")}));
  EXPECT_TRUE(session.visible()[2].isContext);

  // The plain click makes B the anchor. The range to D then takes B, C and D and leaves out P,
  // which lies between them but is a context row.
  session.select(q("B"), false, false);
  session.select(q("D"), false, true);
  EXPECT_EQ(selected(), (QSet<QString>{q("B"), q("C"), q("D")}));
  // The anchor is still B, so the new range runs upwards to A and replaces the former one: C and D
  // are let go.
  session.select(q("A"), false, true);
  EXPECT_EQ(selected(), (QSet<QString>{q("A"), q("B")}));

  // Toggling A off leaves B, and the anchor moves to the row that remains. Toggling B off as well
  // leaves no anchor.
  session.select(q("A"), true, false);
  EXPECT_EQ(selected(), (QSet<QString>{q("B")}));
  EXPECT_EQ(session.selectionAnchor(), q("B"));
  session.select(q("B"), true, false);
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(session.selectionAnchor(), std::nullopt);

  // A click on a context row or on an id that is not listed must change nothing, not even ask for
  // focus.
  const std::uint64_t focus = session.focusToken();
  session.select(q("P"), false, false);
  session.select(q("gone"), false, false);
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_EQ(session.focusToken(), focus);
  // One save for each of the five clicks that took effect; the clicks on P and on the missing id
  // add none.
  EXPECT_EQ(saves.size(), 5u);
}

TEST_F(SessionTest, ArrowsStartAtTheEndsSkipContextRowsAndExtendFromTheAnchor) {
  acceptFiveRows();
  // With nothing selected, a step down starts at the first row and a step up at the last, hence A
  // here and D after the selection is cleared.
  session.moveSelection(+1, false);
  EXPECT_EQ(selected(), QSet<QString>{q("A")});
  session.clearSelection();
  session.moveSelection(-1, false);
  EXPECT_EQ(selected(), QSet<QString>{q("D")});
  session.moveSelection(-1, false);
  EXPECT_EQ(selected(), QSet<QString>{q("C")}) << "the context row P is skipped";
  EXPECT_EQ(session.scrollRequest(), q("C"));

  session.select(q("A"), false, false);
  // The first step reaches B. The second passes over P and lands on C, so the range from the
  // anchor A holds A, B and C.
  session.moveSelection(+1, true);
  session.moveSelection(+1, true);
  EXPECT_EQ(selected(), (QSet<QString>{q("A"), q("B"), q("C")}));
  EXPECT_EQ(session.selectionLead(), q("C"));
  // Only the lead moves back, from C over P to B, while the anchor stays on A. The range therefore
  // shrinks instead of growing at the other end.
  session.moveSelection(-1, true);
  EXPECT_EQ(selected(), (QSet<QString>{q("A"), q("B")}));
}

TEST_F(SessionTest, FiltersByFoldedTextNameOrParentAndShowsAncestorsAsContext) {
  std::vector<TaskRecord> rows = {row("A", "Café order"), row("B", "call"), row("C", "child")};
  rows[2].ancestorIDs = {q("B")};
  rows[2].parent = q("call");
  // B gets another thought name so that a search for errands matches A and C but not B itself,
  // which can then be listed only as the row around C.
  rows[1].sourceName = q("Other");
  session.setPage(TaskListPage::all);
  session.accept(rows, 1);
  // The spaces around the query, its case and the accent in the row's text must all be disregarded
  // for this to find the row with Café.
  session.setQuery(q("  CAFE "));
  EXPECT_EQ(shown(), std::vector<QString>{q("A")});
  session.setQuery(q("errands"));
  EXPECT_EQ(shown(), (std::vector<QString>{q("A"), q("B"), q("C")})) << "by the thought's name";
  EXPECT_TRUE(session.visible()[1].isContext) << "B only encloses C";
  session.setQuery(q("child"));
  EXPECT_EQ(shown(), (std::vector<QString>{q("B"), q("C")}));
  EXPECT_TRUE(session.visible()[0].isContext);
}

TEST_F(SessionTest, UnchangedQueryOrSortWritesNothing) {
  acceptFiveRows();
  session.select(q("A"), false, false);
  saves.clear();
  session.setQuery(QString());
  // No sort was chosen for All, and due date is what applies then, so asking for it is no change
  // although the stored value is still unset.
  session.setSort(TaskListSort::dueDate);
  session.setPage(TaskListPage::all);
  session.setScope(std::nullopt);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(selected(), QSet<QString>{q("A")});

  session.setPage(TaskListPage::completed);
  saves.clear();
  // A sort set while Completed shows is not stored at all, so it cannot alter the order of another
  // page unnoticed.
  session.setSort(TaskListSort::recentlyAdded);
  EXPECT_TRUE(saves.empty()) << "the Completed page keeps All's sort";

  session.setPage(TaskListPage::all);
  // The sort is held per page: choosing one on All leaves Today's unset.
  session.setSort(TaskListSort::recentlyAdded);
  EXPECT_EQ(session.state().allSort, TaskListSort::recentlyAdded);
  EXPECT_EQ(session.state().todaySort, std::nullopt);
}

TEST_F(SessionTest, RetainedRowsStayUntilTheListIsLeft) {
  session.accept({row("A")}, 1);
  session.setPage(TaskListPage::all);
  std::vector<TaskRecord> completed = {row("A", "A", true)};
  // The row is retained before its completed version arrives. It then stays on All although it is
  // checked, which would otherwise take it off that page.
  session.retain({q("A")});
  session.accept(completed, 2);
  EXPECT_EQ(shown(), std::vector<QString>{q("A")});
  // Going to another page ends the retention, so coming back to All lists only what belongs there.
  session.setPage(TaskListPage::today);
  session.setPage(TaskListPage::all);
  EXPECT_TRUE(shown().empty());
}

// Each change restarts the wait. A, B and C come at 0, 100 and 200 ms, so nothing is saved at 549
// ms, long after A's own 350 ms, and the single save comes at 550 ms with C.
TEST_F(SessionTest, AnchorChangesSaveOnce350msAfterTheLast) {
  session.setViewport(q("A"));
  delays.advance(std::chrono::milliseconds(100));
  session.setViewport(q("B"));
  delays.advance(std::chrono::milliseconds(100));
  session.setViewport(q("C"));
  delays.advance(std::chrono::milliseconds(349));
  EXPECT_TRUE(saves.empty());
  delays.advance(std::chrono::milliseconds(1));
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(decodeTaskListState(saves[0])->scrollID, q("C"));
  // The row at the top goes into the saved bytes only, so code that reads state() must not expect
  // the current scroll position there.
  EXPECT_EQ(session.state().scrollID, std::nullopt) << "the state itself keeps its anchor";
}

TEST_F(SessionTest, ANewMinuteRecomputesTheToday) {
  // 23:59:30 in Berlin; the task is planned for tomorrow.
  clock.set(Timestamp::fromUnixSeconds(1760565570.0));
  TaskRecord tomorrow = row("A");
  tomorrow.block.task->planned = TaskDay{2025, 10, 16};
  session.accept({tomorrow}, 1);
  EXPECT_TRUE(shown().empty());
  // Sixty seconds later it is 00:00:30 on the 16th. No rows are accepted again, so the session
  // itself must notice the new minute and make the page anew.
  clock.advance(60);
  EXPECT_EQ(shown(), std::vector<QString>{q("A")});
}

TEST_F(SessionTest, APageMadeWithTheRowsIsKeptOnlyForTheQueryAndMinuteItWasMadeFor) {
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    bool kept;
  };
  // Each case but the first changes something between making the page and handing it over, and any
  // one of these changes must be enough to have the page turned down.
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, true},
      {"another page", [this] { session.setPage(TaskListPage::today); }, false},
      {"a filter typed", [this] { session.setQuery(q("b")); }, false},
      {"another sort", [this] { session.setSort(TaskListSort::recentlyAdded); }, false},
      {"a row retained", [this] { session.retain({q("A")}); }, false},
      {"a minute passed", [this] { clock.advance(60); }, false},
  };
  for (const Case& c : cases) {
    // The session is shared by the cases, so the filter, sort and retained row of the case before
    // must be cleared first.
    session.reset();
    session.setPage(TaskListPage::all);
    std::vector<TaskRecord> rows = {row("A"), row("B", "bb"), row("C")};
    TaskRowSet set = TaskRowSet::make(rows);
    // The time is read before the change in between, so the prepared page carries the old minute
    // when the clock case moves on.
    const Timestamp now = clock.now();
    // A page no filter would make: it shows only if it is taken as is.
    PreparedTaskPage page{session.pageQuery(), taskPageMinute(now), {rows[2], rows[0]}};
    c.meanwhile();
    session.accept(std::move(set), 1, std::move(page));
    const std::vector<QString> made = [&] {
      std::vector<QString> ids;
      // The expected rows are made with the query and time as they stand after the change, which
      // is what the session must show once it has turned the prepared page down.
      for (const TaskRecord& r : taskPage(TaskRowSet::make(rows), session.pageQuery(), clock.now(), session.dates()))
        ids.push_back(r.id());
      return ids;
    }();
    if (c.kept)
      EXPECT_EQ(shown(), (std::vector<QString>{q("C"), q("A")})) << c.name;
    else
      EXPECT_EQ(shown(), made) << c.name;
  }
}

struct FastPathCase {
  const char* name;
  std::function<void(Collection&)> change;
  bool patched;
};

TEST_F(SessionTest, PatchesRowsOnlyForCheckAndTaskDataChanges) {
  // Patching is allowed for the check, the completion time and the planned day. A change of text,
  // kind, creation date or membership must leave the rows alone until new ones are accepted.
  const std::vector<FastPathCase> cases = {
      {"completing",
       [](Collection& l) {
         Block b = *l.blocks.find(QStringLiteral("A"));
         b.checked = true;
         b.task->completed = Timestamp{9};
         l.blocks.set(b.id, b);
       },
       true},
      {"planning",
       [](Collection& l) {
         Block b = *l.blocks.find(QStringLiteral("A"));
         b.task->planned = TaskDay{2025, 10, 20};
         l.blocks.set(b.id, b);
       },
       true},
      {"editing the text",
       [](Collection& l) {
         Block b = *l.blocks.find(QStringLiteral("A"));
         b.text = QStringLiteral("changed");
         l.blocks.set(b.id, b);
       },
       false},
      {"changing the creation date",
       [](Collection& l) {
         // The creation date is part of the task data too, yet it does not qualify for patching.
         Block b = *l.blocks.find(QStringLiteral("A"));
         b.task->created = Timestamp{2};
         l.blocks.set(b.id, b);
       },
       false},
      {"adding a task",
       [](Collection& l) {
         l.blocks.set(QStringLiteral("N"), Block::make(QStringLiteral("N"), BlockKind::todo, QStringLiteral("n")));
       },
       false},
      {"turning it into a paragraph",
       [](Collection& l) {
         Block b = *l.blocks.find(QStringLiteral("A"));
         b.kind = BlockKind::paragraph;
         l.blocks.set(b.id, b);
       },
       false},
      {"trashing it", [](Collection& l) { l.trashBlocks.set(QStringLiteral("A"), Timestamp{3}); }, false},
  };
  for (const FastPathCase& c : cases) {
    // Each case gets a session of its own, because a patched row or a raised revision would carry
    // over to the next.
    TaskListSession fresh(berlinDates(clock), delays);
    Collection before;
    before.blocks.set(q("A"), row("A").block);
    fresh.accept({row("A")}, 5);
    Collection after = before;
    c.change(after);
    const HistoryEntry entry = historyEntryBetween(before, after, q("step"), std::nullopt, Timestamp{});
    fresh.applyMetadataChange(entry, after, 5, 6);
    // The revision moves from 5 to 6 only when the rows were patched. Staying at 5 shows that the
    // rows are still those of the older library.
    EXPECT_EQ(fresh.preparedRevision() == 6, c.patched) << c.name;
    // A change that cannot be patched must leave the old block whole, not half updated.
    const Block expected = c.patched ? *after.blocks.find(q("A")) : row("A").block;
    EXPECT_EQ(fresh.records()[0].block, expected) << c.name;
  }
  // Rows prepared at another revision are never patched.
  TaskListSession stale(berlinDates(clock), delays);
  stale.accept({row("A")}, 4);
  stale.applyMetadataChange(HistoryEntry{}, Collection{}, 5, 6);
  EXPECT_EQ(stale.preparedRevision(), 4);
}

// Completing, reopening and planning patch the pages shown before in place
// when they can; whatever they do, every page then equals the one made anew.
TEST_F(SessionTest, PatchedPagesEqualPagesMadeAnewAfterEveryTaskDataChange) {
  Collection library;
  std::vector<TaskRecord> rows;
  for (int i = 0; i < 12; ++i) {
    TaskRecord r = row(qPrintable(QStringLiteral("R%1").arg(i)));
    r.position = i;
    r.block.task->created = Timestamp{double(100 - i)};
    // Plans fall on both sides of today, the 15th: R0 gets the 10th, R3 the 13th, R6 the 16th and
    // R9 the 19th.
    if (i % 3 == 0) r.block.task->planned = TaskDay{2025, 10, 10 + i};
    // R1 is due on the 19th, R5 on the 15th and R9 on the 11th, so R9 is overdue although it is
    // planned for later.
    if (i % 4 == 1) r.block.task->due = TaskDay{2025, 10, 20 - i};
    // R4 and R5 inside R3; R9 inside R8.
    if (i == 4 || i == 5) r.ancestorIDs = {q("R3")};
    if (i == 9) r.ancestorIDs = {q("R8")};
    library.blocks.set(r.id(), r.block);
    rows.push_back(r);
  }
  session.accept(rows, 1);
  // Must rise by one with each step, since a change is applied only to rows prepared at the
  // revision it starts from.
  std::int64_t revision = 1;
  struct Step {
    const char* id;
    std::function<void(Block&)> change;
    // Completing only: a row completed on the page it shows on keeps its place.
    bool completes = false;
  };
  const auto complete = [](Block& b) {
    b.checked = true;
    b.task->completed = Timestamp{500};
  };
  const auto reopen = [](Block& b) {
    b.checked = false;
    b.task->completed.reset();
  };
  const std::vector<Step> steps = {
      {"R2", complete, true},
      {"R3",
       [](Block& b) {
         b.task->planned = TaskDay{2025, 10, 1};
       }},
      {"R4", complete, true},
      {"R7",
       [](Block& b) {
         b.task->due = TaskDay{2025, 10, 15};
       }},
      {"R2", reopen},
      {"R9", complete, true},
      {"R8", complete, true},
      {"R0", [](Block& b) { b.task->planned.reset(); }},
      {"R11",
       [](Block& b) {
         b.task->planned = TaskDay{2025, 10, 16};
       }},
      {"R9", reopen},
  };
  // The library is carried through all combinations and not reset, so in later rounds R4 and R8
  // are already completed when their step comes.
  for (const TaskListSort sort : {TaskListSort::dueDate, TaskListSort::recentlyAdded})
    for (TaskListPage shownPage : {TaskListPage::all, TaskListPage::today})
      for (const Step& step : steps) {
        const QString id = q(step.id);
        session.setPage(shownPage);
        session.setSort(sort);
        // Every page made before the change, and the changed row kept as
        // completing it from the list keeps it.
        for (TaskListPage page : {TaskListPage::completed, TaskListPage::today, TaskListPage::all}) {
          session.setPage(page);
          session.visible();
        }
        session.setPage(shownPage);
        session.visible();
        const auto shownIDs = session.selectableVisibleIDs();
        const bool kept = std::ranges::find(shownIDs, id) != shownIDs.end();
        // Retaining has to come after the last setPage, because switching pages drops retained
        // rows.
        if (kept) session.retain({id});
        Collection after = library;
        Block block = *after.blocks.find(id);
        step.change(block);
        after.blocks.set(block.id, block);
        const HistoryEntry entry = historyEntryBetween(library, after, q("step"), std::nullopt, Timestamp{});
        const int pagesBefore = session.pagesMade();
        session.applyMetadataChange(entry, after, revision, revision + 1);
        ++revision;
        library = after;
        if (kept && step.completes) {
          // The page is asked for before the count is compared, so a page made only on demand
          // would be counted too.
          session.visible();
          EXPECT_EQ(session.pagesMade(), pagesBefore) << step.id << " was not patched in place";
        }
        for (TaskListPage page : {TaskListPage::today, TaskListPage::all, TaskListPage::completed}) {
          session.setState([&] {
            TaskListSnapshot next = session.state();
            next.page = page;
            return next;
          }());
          // The expected page is built from the session's own records with the same query and
          // time. This compares patching a page with making it anew, and leaves the records
          // themselves to the test above.
          const std::vector<TaskRecord> made =
              taskPage(TaskRowSet::make(session.records()), session.pageQuery(), clock.now(), session.dates());
          EXPECT_EQ(session.visible(), made) << step.id << " on page " << int(page) << " sort " << int(sort);
        }
      }
}

struct SavedCase {
  const char* name;
  const char* json;
  bool decodes;
};

// Forty rows of three thoughts: some checked, some planned or due around
// today, some nested under another row of their thought, some kept on a
// workspace, created in no particular order.
std::vector<TaskRecord> variedRows() {
  static const char* const words[] = {"call", "buy", "write", "Café", "plan"};
  std::vector<TaskRecord> rows;
  for (int i = 0; i < 40; ++i) {
    // The byte arrays are named so that the pointers handed to row() stay valid during the call.
    const QByteArray id = QStringLiteral("R%1").arg(i).toUtf8();
    const QByteArray title = QStringLiteral("%1 thing %2").arg(QString::fromUtf8(words[i % 5])).arg(i).toUtf8();
    TaskRecord r = row(id.constData(), title.constData(), i % 6 == 5);
    r.sourceID = QStringLiteral("S%1").arg(i % 3);
    r.sourceName = QStringLiteral("Thought %1").arg(i % 3);
    r.position = i;
    // Since 7 and 40 share no factor, the forty times are all different: R0 gets 0, R1 gets 7 and
    // R6 gets 2. Sorting by creation thus has no ties.
    r.block.task->created = Timestamp{double((i * 7) % 40)};
    // Gives days from the 13th to the 17th, for example the 14th for R1 and the 17th for R9.
    if (i % 4 == 1) r.block.task->planned = TaskDay{2025, 10, 13 + i % 5};
    if (i % 7 == 2) r.block.task->due = TaskDay{2025, 10, 14 + i % 4};
    if (i % 5 == 3) r.workspaces = {q("W")};
    if (i % 8 == 4) {
      // Three rows back is a row of the same thought, as the source repeats every three. R20, for
      // one, is open inside the checked R17, which gives All a context row. The reference must not
      // be used after the push_back below, which may move the rows.
      const TaskRecord& enclosing = rows[static_cast<std::size_t>(i - 3)];
      r.ancestorIDs = {enclosing.id()};
      r.parent = enclosing.text;
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// Gives a short, readable difference when pages disagree; comparing whole records would say little
// about which row is wrong.
std::vector<std::pair<QString, bool>> idsAndContext(const std::vector<TaskRecord>& rows) {
  std::vector<std::pair<QString, bool>> listed;
  for (const TaskRecord& r : rows) listed.emplace_back(r.id(), r.isContext);
  return listed;
}

class OffThreadSessionTest : public SessionTest {
protected:
  void SetUp() override {
    SessionTest::SetUp();
    // A threshold of zero rows sends even the smallest list to the worker.
    session.setPagesOffThreadFrom(0);
  }
  // Until the page of the list as it is now shows.
  bool settled() {
    // The page is asked for on each turn, and the wait ends only when no work is under way and the
    // page shown answers the current query. Either check alone could pass while older rows still
    // show.
    return spinUntil([&] {
      session.visible();
      return !session.pageUnderWay() && session.shownQuery() == session.pageQuery();
    });
  }
};

TEST_F(OffThreadSessionTest, PagesMadeOnTheWorkerAreThoseMadeHereForEveryPageSortFilterAndWorkspace) {
  TaskListSession here{berlinDates(clock), delays};
  // The largest possible threshold keeps this session's pages on the calling thread, which makes
  // it the reference for the other one.
  here.setPagesOffThreadFrom(std::numeric_limits<std::size_t>::max());
  session.accept(variedRows(), 1);
  here.accept(variedRows(), 1);
  for (TaskListPage page : {TaskListPage::today, TaskListPage::all, TaskListPage::completed})
    for (TaskListSort sort : {TaskListSort::dueDate, TaskListSort::recentlyAdded})
      for (const char* query : {"", "call", "thing 1", "THOUGHT 2", "cafe", "nothing like it"})
        for (const std::optional<QString>& scope : {std::optional<QString>(), std::optional<QString>(q("W"))}) {
          for (TaskListSession* s : {&session, &here}) {
            s->setPage(page);
            s->setScope(scope);
            s->setQuery(q(query));
            s->setSort(sort);
          }
          const std::string name = QStringLiteral("page %1, sort %2, \"%3\", %4")
                                       .arg(int(page))
                                       .arg(int(sort))
                                       .arg(q(query))
                                       .arg(scope.value_or(q("everywhere")))
                                       .toStdString();
          // Until the worker's page arrives the session still shows the rows of the combination
          // before, so comparing earlier would compare the wrong page.
          ASSERT_TRUE(settled()) << name;
          EXPECT_EQ(idsAndContext(session.visible()), idsAndContext(here.visible())) << name;
          EXPECT_TRUE(session.visible() == here.visible()) << name;
        }
  // Pages made on this thread and pages taken from the worker are counted apart, so a zero here
  // proves that no combination fell back to the calling thread.
  EXPECT_EQ(session.pagesMade(), 0) << "every page came from the worker";
  EXPECT_GT(session.pagesTaken(), 0);
  EXPECT_GT(here.pagesMade(), 0);
}

TEST_F(OffThreadSessionTest, OnlyThePageOfTheNewestFilterShowsAndTheRowsBeforeStayUntilItComes) {
  session.setPage(TaskListPage::all);
  session.accept(variedRows(), 1);
  ASSERT_TRUE(settled());
  const std::vector<QString> before = shown();
  std::vector<QString> shownFor;
  // Notes the query of the page actually on show at each change, not the query asked for, so a
  // late page of an older filter would be caught.
  QObject::connect(&session, &TaskListSession::rowsChanged, &session, [&] {
    session.visible();
    shownFor.push_back(session.shownQuery().query);
  });

  session.setQuery(q("call"));
  EXPECT_EQ(shown(), before) << "the rows before show until the page comes";
  EXPECT_EQ(session.shownQuery().query, QString());
  // The second filter is set before the event loop has run, while the page for the first is still
  // awaited.
  session.setQuery(q("buy"));
  EXPECT_EQ(shown(), before);
  ASSERT_TRUE(settled());

  TaskListSession here{berlinDates(clock), delays};
  here.setPage(TaskListPage::all);
  here.accept(variedRows(), 1);
  here.setQuery(q("buy"));
  EXPECT_EQ(idsAndContext(session.visible()), idsAndContext(here.visible()));
  EXPECT_EQ(std::ranges::count(shownFor, q("call")), 0) << "the older filter's page never showed";
  EXPECT_EQ(std::ranges::count(shownFor, q("buy")), 1);
}

TEST_F(OffThreadSessionTest, TheSelectionKeepsItsRowsUntilThePageOfNewRowsShowsThenOnlyThoseStillListed) {
  session.setPage(TaskListPage::all);
  session.accept(variedRows(), 1);
  ASSERT_TRUE(settled());
  session.select(q("R0"), false, false);
  session.select(q("R1"), true, false);
  std::vector<TaskRecord> fewer = variedRows();
  // R1 is selected but missing from the new rows, while R0 is in both, so the selection must
  // shrink by exactly one.
  std::erase_if(fewer, [](const TaskRecord& r) { return r.id() == q("R1"); });
  saves.clear();

  session.accept(fewer, 2);
  EXPECT_EQ(selected(), (QSet<QString>{q("R0"), q("R1")})) << "the rows shown are still those before";
  ASSERT_TRUE(settled());
  // The selection is cut down only when the new page shows, and the shorter one is saved as well,
  // so R1 does not return from the saved state.
  EXPECT_EQ(selected(), QSet<QString>{q("R0")});
  ASSERT_FALSE(saves.empty());
  EXPECT_EQ(decodeTaskListState(saves.back())->selected, QSet<QString>{q("R0")});
}

TEST(TaskListSavedState, DecodesStrictlyOrNotAtAll) {
  // One wrong value rejects the whole text, with no partial result. Page names must match in case,
  // while null is accepted for the optional keys and an unknown key is passed over.
  const std::vector<SavedCase> cases = {
      {"the three required keys", R"({"page":"All","query":"x","selected":["a"]})", true},
      {"every key, nulls for absent",
       R"({"page":"Completed","query":"","selected":[],"workspaceID":null,"scrollID":"s","todaySort":"recentlyAdded","allSort":"dueDate","extra":1})",
       true},
      {"page in another case", R"({"page":"today","query":"","selected":[]})", false},
      {"unknown sort", R"({"page":"Today","query":"","selected":[],"allSort":"title"})", false},
      {"no selected", R"({"page":"Today","query":""})", false},
      {"null query", R"({"page":"Today","query":null,"selected":[]})", false},
      {"a number for text", R"({"page":"Today","query":"","selected":[1]})", false},
      {"not an object", R"(["Today"])", false},
      {"not JSON", "Today", false},
      {"empty", "", false},
  };
  for (const SavedCase& c : cases) EXPECT_EQ(decodeTaskListState(QByteArray(c.json)).has_value(), c.decodes) << c.name;

  const auto three = decodeTaskListState(R"({"page":"All","query":"x","selected":["a"]})");
  TaskListSnapshot expected;
  expected.page = TaskListPage::all;
  expected.query = q("x");
  expected.selected = {q("a")};
  // The optional keys are missing from this text, and the fields for them must stay as a new
  // snapshot has them.
  EXPECT_EQ(three, expected);

  TaskListSnapshot full = expected;
  full.workspaceID = q("W");
  full.scrollID = q("S");
  full.todaySort = TaskListSort::recentlyAdded;
  full.allSort = TaskListSort::dueDate;
  full.selected = {q("a"), q("b")};
  // Encoding and decoding must give back each field, those left out of the shorter text included.
  EXPECT_EQ(decodeTaskListState(*encodeTaskListState(full)), full);
}

} // namespace task_list_session_test
