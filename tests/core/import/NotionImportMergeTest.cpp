// Merging chosen pages into a library: which pages are new, block id
// collisions, connections along the page tree and along links, the "From
// Notion" workspace and its grid, and that a merge only ever adds.
#include "core/import/NotionImportMerge.h"

#include "bench/support/NotionPlanGenerator.h"
#include "core/import/NotionIdentity.h"

#include <gtest/gtest.h>

#include <map>

using namespace velmora;

namespace {

// The one time handed to the merges, so the created, opened and trashed values can be compared
// exactly.
const Timestamp kNow{700000000};

// The first argument stays 9, so an index names the same page in every test. Plans built
// separately can therefore overlap, and page(0) can be built again to compare with what was
// merged.
QString pid(int index) {
  return testplan::pageIDFor(9, index);
}
// The id a page's thought is expected to have after a merge, computed here from the page id alone.
// Tests use it both to look up results and to occupy an id before the merge runs.
QString tid(int index) {
  return NotionIdentity::stableID(QStringLiteral("page:") + pid(index));
}

// Fresh ids in a known order.
struct Counter {
  // Incremented before use, so the first id handed out is NEW-1.
  int next = 0;
  QString operator()() { return QStringLiteral("NEW-%1").arg(++next); }
};

// The parent and the links are only ids and addresses, so they may point at pages outside the
// plan. Each link adds one block after the opening paragraph: page(3, 2, {address(3), address(4)})
// has three blocks, and the two link marks cover all four letters of "link".
NotionImportPage page(int index, std::optional<int> parent = std::nullopt, std::vector<QString> links = {}) {
  NotionImportPage p;
  p.id = pid(index);
  p.title = QStringLiteral("Page %1").arg(index);
  p.path = QStringLiteral("Export/Page %1 %2.html").arg(index).arg(p.id);
  if (parent) p.parentID = pid(*parent);
  std::vector<Block> blocks{Block::make(QString(), BlockKind::paragraph, QStringLiteral("Text of %1").arg(index))};
  for (const QString& link : links) {
    Block block = Block::make(QString(), BlockKind::paragraph, QStringLiteral("link"));
    block.marks.push_back(testplan::linkMark(0, 4, link));
    blocks.push_back(block);
  }
  // The blocks above are made with empty ids and get theirs here along with the page id. Building
  // the same page twice must give the same block ids, since tests compare merged blocks with a
  // second page(0).
  p.blocks = testplan::pageBlocks(p.id, blocks);
  p.source = ImportedSource::notion(p.id, NotionIdentity::pageAddress(p.id), p.path, QString(64, QLatin1Char('b')),
                                    QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0"));
  return p;
}

QString address(int index) {
  return NotionIdentity::pageAddress(pid(index));
}

NotionImportPlan planOf(std::vector<NotionImportPage> pages) {
  NotionImportPlan plan;
  plan.id = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
  plan.pages = std::move(pages);
  return plan;
}

QSet<QString> all(const NotionImportPlan& plan) {
  QSet<QString> ids;
  for (const NotionImportPage& p : plan.pages) ids.insert(p.id);
  return ids;
}

// The counter starts afresh in each call, so expected ids can be written down per merge. Two
// merges in a row both start again at NEW-1. Passing it through std::ref keeps one count even if
// the callable is copied.
NotionImportResult merge(const NotionImportPlan& plan, const QSet<QString>& selected, const Collection& library) {
  Counter ids;
  return NotionImportMerge::apply(plan, selected, library, kNow, std::ref(ids));
}

// Chooses every page of the plan, so a skipped page was skipped by the merge and not left out by
// the selection.
NotionImportResult mergeAll(const NotionImportPlan& plan, const Collection& library = {}) {
  return merge(plan, all(plan), library);
}

// The connections as "a>b" over page indexes (thought ids mapped back).
std::set<std::string> connectionsOf(const Collection& library, int pages) {
  // Only indexes below the given count are mapped back, so it must exceed the highest page index a
  // test expects to see.
  std::map<QString, std::string> names;
  for (int i = 0; i < pages; ++i) names[tid(i)] = std::to_string(i);
  std::set<std::string> out;
  for (const auto& [id, connection] : library.connections) {
    // An end that is not one of the mapped pages keeps its raw id, which is how "4>PLAIN" comes
    // about and how an unexpected thought would show up in a failure.
    auto name = [&](const ContentRef& ref) {
      auto found = names.find(ref.rawID);
      return found == names.end() ? ref.rawID.toStdString() : found->second;
    };
    // Checked in the helper so that each test reading connections also proves that they carry
    // neither a manual mark nor reference blocks. The expectations do not stop the loop.
    EXPECT_FALSE(connection.manual.has_value());
    EXPECT_FALSE(connection.referenceBlocks.has_value());
    out.insert(name(connection.a) + ">" + name(connection.b));
  }
  return out;
}

// Works on a copy, so the library changes only when the caller stores the result again.
Thought trashed(Thought thought) {
  thought.trashed = kNow;
  return thought;
}

// Four of the five pages are blocked, each for a different reason, which leaves page 0 as the only
// new one. Choosing the whole plan must therefore import 1 and skip 4.
TEST(NotionImportMerge, NewPagesBecomeThoughtsWithStableIdsAndEverythingElseIsSkipped) {
  const NotionImportPlan plan = planOf({page(0), page(1), page(2), page(3), page(4)});
  Collection library = mergeAll(planOf({page(1), page(2)})).collection;
  // Page 2 was imported earlier and is in the Trash now: still skipped.
  library.thoughts.set(tid(2), trashed(*library.thoughts.find(tid(2))));
  // Page 3's thought id is taken by writing that came from elsewhere.
  Thought own;
  // This thought has no import record; only its id clashes with page 3. The merge must skip the
  // page rather than overwrite the thought.
  own.id = tid(3);
  own.title = QStringLiteral("Mine");
  library.thoughts.set(own.id, own);
  // Page 4's id is recorded by a thought under another id.
  Thought earlier;
  earlier.id = QStringLiteral("EARLIER");
  // The source is copied from page 4 while the thought's id is unrelated, so the page can be
  // recognised only through the record.
  earlier.importedSource = page(4).source;
  library.thoughts.set(earlier.id, earlier);

  struct Case {
    const char* name;
    QSet<QString> selected;
    int imported;
    int skipped;
  };
  for (const Case& c :
       {Case{"nothing chosen", {}, 0, 0}, Case{"unknown ids are ignored", {QStringLiteral("feed")}, 0, 0},
        Case{"only pages the library holds", {pid(1), pid(2), pid(3), pid(4)}, 0, 4},
        Case{"one new page among them", all(plan), 1, 4}}) {
    SCOPED_TRACE(c.name);
    const NotionImportResult result = merge(plan, c.selected, library);
    EXPECT_EQ(result.imported, c.imported);
    EXPECT_EQ(result.skipped, c.skipped);
    // A workspace is made only when something was imported.
    EXPECT_EQ(result.workspaceID.has_value(), c.imported > 0);
    if (c.imported == 0) {
      // Comparing whole collections also rules out an empty workspace or a changed index after a
      // merge with nothing to add.
      EXPECT_EQ(result.collection, library);
    }
  }

  const NotionImportResult result = merge(plan, all(plan), library);
  const Thought* made = result.collection.thoughts.find(tid(0));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->title, QStringLiteral("Page 0"));
  EXPECT_EQ(made->created, kNow);
  EXPECT_EQ(made->opened, kNow);
  EXPECT_FALSE(made->trashed.has_value());
  EXPECT_FALSE(made->titleIsUserChosen.has_value());
  EXPECT_EQ(made->importedSource, page(0).source);
  // No block in the library uses this id, so the plan's own id is kept and no fresh one is drawn.
  EXPECT_EQ(made->blocks, (std::vector<QString>{page(0).blocks[0].id}));
  EXPECT_EQ(*result.collection.blocks.find(made->blocks[0]), page(0).blocks[0]);
  EXPECT_EQ(result.collection.thoughts.find(tid(3))->title, QStringLiteral("Mine")) << "writing never replaced";
  // Page 3 is missing because the thought holding its id records no Notion page, although the
  // merge skips it. Page 2 counts while in the Trash, and page 4 counts through the thought
  // "EARLIER".
  EXPECT_EQ(NotionImportMerge::existingIDs(result.collection), (QSet<QString>{pid(0), pid(1), pid(2), pid(4)}));
}

// The second call sees all 40 pages as already held. Equality of the collections shows that it
// adds no second workspace and no connection either.
TEST(NotionImportMerge, RepeatingAMergeChangesNothing) {
  const NotionImportPlan plan = testplan::generatePlan({.pages = 40, .seed = 3});
  const NotionImportResult first = mergeAll(plan);
  EXPECT_EQ(first.imported, 40);
  const NotionImportResult second = mergeAll(plan, first.collection);
  EXPECT_EQ(second.imported, 0);
  EXPECT_EQ(second.skipped, 40);
  EXPECT_EQ(second.collection, first.collection);
}

// The first copy wins and the later one counts as skipped, as if the library had held the page
// already.
TEST(NotionImportMerge, APageIdTwiceInOnePlanIsImportedOnce) {
  NotionImportPage again = page(1);
  again.title = QStringLiteral("Second copy");
  const NotionImportResult result = mergeAll(planOf({page(1), again}));
  EXPECT_EQ(result.imported, 1);
  EXPECT_EQ(result.skipped, 1);
  EXPECT_EQ(result.collection.thoughts.find(tid(1))->title, QStringLiteral("Page 1"));
}

TEST(NotionImportMerge, BlockIdsTheLibraryUsesAreRenamedEverywhere) {
  const NotionImportPage first = page(0);
  Collection library;
  // Only the block is stored, with no thought holding it and no location entry. The clash has to
  // be found among the blocks themselves, not through the location index.
  library.blocks.set(first.blocks[0].id, Block::make(first.blocks[0].id, BlockKind::paragraph, QStringLiteral("x")));
  // A page that repeats an id of its own is renamed as well.
  NotionImportPage doubled = page(1);
  doubled.blocks.push_back(doubled.blocks[0]);

  for (const bool indexed : {true, false}) {
    SCOPED_TRACE(indexed ? "with the location index" : "without it");
    Collection start = library;
    // A library may come without the index. The merge must then find the same clashes and, as
    // checked below, must not create an index.
    if (!indexed) start.blockLocations.reset();
    const NotionImportResult result = mergeAll(planOf({first, doubled}), start);
    const Thought& zero = *result.collection.thoughts.find(tid(0));
    const Thought& one = *result.collection.thoughts.find(tid(1));
    // Fresh ids are drawn in plan order: the clash in page 0 takes NEW-1, then the repeated block
    // of page 1 takes NEW-2. The first use of an id within page 1 keeps it.
    EXPECT_EQ(zero.blocks, (std::vector<QString>{QStringLiteral("NEW-1")}));
    EXPECT_EQ(one.blocks, (std::vector<QString>{doubled.blocks[0].id, QStringLiteral("NEW-2")}));
    EXPECT_EQ(result.collection.blocks.find(QStringLiteral("NEW-1"))->text, first.blocks[0].text);
    EXPECT_EQ(result.collection.blocks.find(first.blocks[0].id)->text, QStringLiteral("x")) << "kept";
    EXPECT_EQ(result.collection.blockLocations.has_value(), indexed);
    if (indexed) {
      const auto& locations = *result.collection.blockLocations;
      // A location is the thought's id and the block's position in it, so NEW-2, the second block
      // of page 1, is at 1.
      EXPECT_EQ(*locations.find(QStringLiteral("NEW-1")), (BlockLocation{tid(0), 0}));
      EXPECT_EQ(*locations.find(QStringLiteral("NEW-2")), (BlockLocation{tid(1), 1}));
      EXPECT_EQ(*locations.find(doubled.blocks[0].id), (BlockLocation{tid(1), 0}));
      // The library's own block had no location before and must not gain one from the page whose
      // block was renamed.
      EXPECT_FALSE(locations.contains(first.blocks[0].id));
    }
  }
}

TEST(NotionImportMerge, ConnectionsFollowThePageTreeAndLinksWithANewEnd) {
  // Earlier: pages 0 and 1 (1 a child of 0, page 1 linking to the coming
  // page 5), and page 6 imported and then trashed.
  const NotionImportPlan earlierPlan = planOf({page(0), page(1, 0, {address(5)}), page(6)});
  Collection library = mergeAll(earlierPlan).collection;
  library.thoughts.set(tid(6), trashed(*library.thoughts.find(tid(6))));
  // Cleared so that whatever the result holds was added by the next merge. It also shows that the
  // connection between pages 0 and 1 is not made again when neither is new.
  library.connections = {};
  Thought plain;
  plain.id = QStringLiteral("PLAIN");
  library.thoughts.set(plain.id, plain);

  const NotionImportPlan plan = planOf({
      page(0), page(1, 0),                  // both earlier: no new connection
      page(2, 0),                           // new child of an earlier parent
      page(3, 2, {address(3), address(4)}), // links itself (nothing) and page 4
      page(4, 3, {address(3), QStringLiteral("velmora://thought/PLAIN")}),
      page(5, 6, {QStringLiteral("velmora://thought/") + tid(6), QStringLiteral("https://example.com/x")}),
      page(7, 99), // a parent outside everything
  });
  const NotionImportResult result = mergeAll(plan, library);
  // Pages 2, 3, 4, 5 and 7 are new; 0 and 1 are skipped.
  EXPECT_EQ(result.imported, 5);
  // 3 and 4 are parent and child and link both ways: one connection, its
  // ends those of the link stored last, which is the holder whose id sorts last.
  const std::string between = tid(3) < tid(4) ? "4>3" : "3>4";
  // 0>2 and 2>3 come from the tree, 4>PLAIN from a link to a thought that is no page. 1>5 comes
  // from the link stored with the earlier page 1, which gains its end only now. Page 5 gets
  // nothing from page 6, neither as parent nor as link target, because that thought is in the
  // Trash. Page 7's parent is nowhere, and the outside web link connects nothing.
  EXPECT_EQ(connectionsOf(result.collection, 8), (std::set<std::string>{"0>2", "2>3", "1>5", "4>PLAIN", between}));

  // Cells count like text.
  NotionImportPage table = page(8);
  // One row with one cell; the marks are nested the same way, by row, then cell. The block's own
  // text is empty, so the link can be found only in the cell.
  Block block = Block::make(QString(), BlockKind::table, QString(), {}, false, 0, {{QStringLiteral("cell")}},
                            std::vector<std::vector<std::vector<TextMark>>>{{{testplan::linkMark(0, 4, address(0))}}});
  table.blocks = testplan::pageBlocks(table.id, {block});
  // This starts again from the earlier library, not from the result above. Page 5 is absent there,
  // so page 1's link still has no end and only 8>0 appears.
  const NotionImportResult cells = mergeAll(planOf({table}), library);
  EXPECT_EQ(connectionsOf(cells.collection, 9), (std::set<std::string>{"8>0"}));
}

TEST(NotionImportMerge, APageIdNamesTheThoughtUnderItsStableIdFirst) {
  // Page 1 recorded twice: under a small id and under its stable id.
  Collection library = mergeAll(planOf({page(1)})).collection;
  Thought copy = *library.thoughts.find(tid(1));
  // The copy keeps its import record, so two thoughts now claim page 1. Resolving through the
  // records alone could pick this one, and connectionsOf would then show its raw id.
  copy.id = QStringLiteral("0000-COPY");
  library.thoughts.set(copy.id, copy);
  library.connections = {};
  const NotionImportResult result = mergeAll(planOf({page(2, 1, {address(1)})}), library);
  // The parent connection 1>2 is replaced by the link's 2>1; nothing names the copy.
  EXPECT_EQ(connectionsOf(result.collection, 3), (std::set<std::string>{"2>1"}));
}

// The pages have no parents, so all 30 qualify as starting pages and the limit alone decides which
// are placed.
TEST(NotionImportMerge, StartingPagesFillAGridOfAtMost24Cards) {
  std::vector<NotionImportPage> pages;
  for (int i = 0; i < 30; ++i) pages.push_back(page(i));
  const NotionImportResult result = mergeAll(planOf(pages));
  // No block id clashed, so the workspace takes the first fresh id.
  ASSERT_EQ(result.workspaceID, QStringLiteral("NEW-1"));
  const Workspace& workspace = *result.collection.workspaces.find(*result.workspaceID);
  EXPECT_EQ(workspace.title, QStringLiteral("From Notion"));
  EXPECT_TRUE(workspace.manualTitle && workspace.saved && workspace.curated);
  EXPECT_EQ(workspace.zoom, 1.0);
  EXPECT_EQ(workspace.panX, 0);
  EXPECT_EQ(workspace.panY, 0);
  EXPECT_EQ(workspace.opened, kNow);
  EXPECT_TRUE(workspace.excluded.empty() && workspace.declined.empty());
  ASSERT_EQ(workspace.cards.size(), 24u);
  // The centre is the thought of the first card.
  EXPECT_EQ(workspace.center, ContentRef::thought(tid(0)));
  struct Place {
    int card;
    double x, y;
  };
  // Cards fill rows of four, 340 apart across and 260 down. Card 3 ends the first row at 3 * 340 =
  // 1020 and card 4 starts the second. Card 23 is column 3 of row 5, so its y is 5 * 260 = 1300.
  for (const Place& p : {Place{0, 0, 0}, Place{3, 1020, 0}, Place{4, 0, 260}, Place{23, 1020, 1300}}) {
    const Card& card = workspace.cards[static_cast<std::size_t>(p.card)];
    EXPECT_EQ(card.ref, ContentRef::thought(tid(p.card)));
    EXPECT_EQ(card.x, p.x);
    EXPECT_EQ(card.y, p.y);
    EXPECT_TRUE(card.kept);
    EXPECT_FALSE(card.suggested);
    EXPECT_FALSE(card.reason || card.evidence || card.manuallyPlaced);
  }
  EXPECT_EQ(result.imported, 30);
  EXPECT_TRUE(result.collection.thoughts.contains(tid(29))) << "imported, not placed";
}

// In the tree, pages 1 and 2 have parents that are new in the same merge, leaving 0 and 3. Page 9
// was imported before, so its child page 1 does start the second case. In the cycle every page has
// a new parent, page 2 being its own, so no page would be left and all are placed.
TEST(NotionImportMerge, ChildrenOfNewPagesAreNotStartingPagesUnlessEveryPageIsOne) {
  struct Case {
    const char* name;
    std::vector<NotionImportPage> pages;
    std::vector<int> cards;
  };
  const Collection earlier = mergeAll(planOf({page(9)})).collection;
  for (const Case& c : {Case{"a tree", {page(0), page(1, 0), page(2, 1), page(3)}, {0, 3}},
                        Case{"a parent imported earlier", {page(1, 9), page(2, 1)}, {1}},
                        Case{"a cycle", {page(0, 1), page(1, 0), page(2, 2)}, {0, 1, 2}}}) {
    SCOPED_TRACE(c.name);
    const NotionImportResult result = mergeAll(planOf(c.pages), earlier);
    const Workspace& workspace = *result.collection.workspaces.find(*result.workspaceID);
    std::vector<int> cards;
    // Cards are turned back into page indexes in card order, so the comparison covers the order as
    // well as the choice.
    for (const Card& card : workspace.cards)
      for (int i = 0; i < 10; ++i)
        if (card.ref == ContentRef::thought(tid(i))) cards.push_back(i);
    EXPECT_EQ(cards, c.cards);
  }
}

TEST(NotionImportMerge, OnlyAdds) {
  const NotionImportPlan plan = testplan::generatePlan({.pages = 60, .seed = 4});
  // Random ids here, so the two workspaces differ.
  const NotionImportPlan earlier = testplan::generatePlan({.pages = 20, .seed = 5});
  // No id source is passed here, unlike in the merge helper, whose counter would begin at NEW-1 in
  // both merges.
  const Collection library = NotionImportMerge::apply(earlier, all(earlier), {}, kNow).collection;
  const NotionImportResult result = mergeAll(plan, library);
  // Thoughts, blocks and workspaces must stay equal in content. Connections are checked by id
  // only, so their ends are not compared here.
  for (const auto& [id, thought] : library.thoughts) EXPECT_EQ(*result.collection.thoughts.find(id), thought);
  for (const auto& [id, block] : library.blocks) EXPECT_EQ(*result.collection.blocks.find(id), block);
  for (const auto& [id, workspace] : library.workspaces) EXPECT_EQ(*result.collection.workspaces.find(id), workspace);
  for (const auto& [id, connection] : library.connections) EXPECT_TRUE(result.collection.connections.contains(id));
  // Exactly 60 more thoughts means that the two generated plans share no page; a shared one would
  // be skipped.
  EXPECT_EQ(result.collection.thoughts.size(), library.thoughts.size() + 60);
  EXPECT_EQ(result.collection.workspaces.size(), library.workspaces.size() + 1);
}

} // namespace
