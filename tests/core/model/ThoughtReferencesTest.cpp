/*
 * Checks how links written in blocks become connections between thoughts, on small libraries built
 * by hand. Link resolution comes first, then reconciling a single thought, then rebuilding the
 * whole library. Reconciling works from one thought's side, so a pair that links both ways needs a
 * call for each thought before its list is complete. Rebuilding derives the lists of all thoughts
 * at once and also tidies the stored manual flags.
 */
#include "core/model/ThoughtReferences.h"

#include "core/import/NotionIdentity.h"
#include "tests/core/model/ContentLibraryFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::testing;

namespace {

ContentRef t(char letter) {
  return ContentRef::thought(thoughtID(letter));
}

// The order of the letters does not matter, because both orders give the same connection id. The
// result is null when no connection is filed under that id, so callers that dereference it rely on
// one being there.
const Connection* between(const Collection& library, char x, char y) {
  return library.connections.find(Connection::idBetween(t(x), t(y)));
}

// Builds a thought that carries a Notion page id as its import source. It is not stored here; the
// caller must set it in the library under the same id.
Thought imported(const QString& id, const QString& pageID) {
  Thought thought;
  thought.id = id;
  thought.importedSource = ImportedSource::notion(pageID, std::nullopt, QStringLiteral("p.md"), QStringLiteral("f"),
                                                  QStringLiteral("batch"));
  return thought;
}

TEST(ThoughtLinkTarget, ResolvesInternalLinksAndImportedNotionPages) {
  const QString page = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QString stable = NotionIdentity::stableID(QStringLiteral("page:") + page);
  const QString otherPage = QStringLiteral("fedcba9876543210fedcba9876543210");
  Collection library;
  addListedThought(library, 'A', {});
  // Thought A is trashed before the lookups, and its link is still expected to resolve.
  Thought trashed = thoughtOf(library, 'A');
  trashed.trashed = Timestamp{1};
  library.thoughts.set(trashed.id, trashed);
  library.thoughts.set(stable, imported(stable, page));
  // Recorded with hyphens and upper case; two candidates, the first id wins.
  library.thoughts.set(thoughtID('D'),
                       imported(thoughtID('D'), QStringLiteral("FEDCBA98-7654-3210-FEDC-BA9876543210")));
  // Stored after D and yet expected as the target below, so the smaller id decides, not the order
  // of insertion.
  library.thoughts.set(thoughtID('C'),
                       imported(thoughtID('C'), QStringLiteral("fedcba98-7654-3210-fedc-ba9876543210")));

  struct Case {
    QString address;
    std::optional<QString> target;
  };
  // Surrounding whitespace is tolerated, but the prefix and the UUID must match in letter case.
  // The example.com address carries the id of the page imported above and still finds nothing, so
  // 32 hex digits alone are not enough without a Notion host.
  const Case cases[] = {
      {thoughtLink('A'), thoughtID('A')},
      {QStringLiteral("  ") + thoughtLink('A') + QStringLiteral("\n"), thoughtID('A')},
      {QStringLiteral("velmora://thought/") + thoughtID('A').toLower(), std::nullopt},
      {thoughtLink('Z'), std::nullopt},
      {QStringLiteral("velmora://thought/not-a-uuid"), std::nullopt},
      {QStringLiteral("VELMORA://thought/") + thoughtID('A'), std::nullopt},
      {QStringLiteral("https://example.com/0123456789abcdef0123456789abcdef"), std::nullopt},
      {QStringLiteral("https://www.notion.so/Notes-") + page, stable},
      {QStringLiteral("https://www.notion.so/Other-") + otherPage, thoughtID('C')},
      {QStringLiteral("https://www.notion.so/Unknown-") + QString(32, u'1'), std::nullopt},
  };
  for (const Case& c : cases) {
    const auto target = thoughtLinkTarget(library, c.address);
    // Reduces the target to its raw id so that a found and an absent target can be compared in one
    // expectation.
    EXPECT_EQ(target ? std::optional(target->rawID) : std::nullopt, c.target) << c.address.toStdString();
    if (target) {
      EXPECT_TRUE(target->isThought());
    }
  }
}

TEST(ReconcileThoughtReferences, TheFirstLinkMakesAReferenceConnectionOrderedByThoughtId) {
  Collection library;
  addListedThought(library, 'A', {});
  addListedThought(library, 'B', {linking("b1", 'A')});
  reconcileThoughtReferences(library, thoughtID('B'));
  ASSERT_EQ(library.connections.size(), 1);
  // B does the linking, yet A is the first end, since the ends are ordered by id and not by the
  // direction of the link. The false marks a connection that exists only because of references.
  EXPECT_EQ(*between(library, 'A', 'B'), (Connection{t('A'), t('B'), false, ids({"b1"})}));
}

TEST(ReconcileThoughtReferences, WhichMarksCountAsLinks) {
  auto cellLink = [] {
    Block table = Block::make(QStringLiteral("table"), BlockKind::table, QString(), {}, false, 0,
                              {{QStringLiteral("x"), QStringLiteral("y")}});
    TextMark mark{0, 1};
    mark.link = thoughtLink('B');
    // One row of two cells: the first has no marks and the second holds the link, so the search
    // must go past an empty cell.
    table.cellMarks = std::vector<std::vector<std::vector<TextMark>>>{{{}, {mark}}};
    return table;
  };
  auto chip = [] {
    TextMark mark{0, 1};
    mark.linkMention = LinkMention{thoughtLink('B'), std::nullopt};
    return Block::make(QStringLiteral("chip"), BlockKind::paragraph, LinkMention::character(), {mark});
  };
  auto twice = [] {
    Block block = linking("twice", 'B');
    block.marks.push_back(block.marks[0]);
    return block;
  };
  auto upperPrefix = [] {
    Block block = linking("upper", 'B');
    block.marks[0].link = QStringLiteral("Velmora://thought/") + thoughtID('B');
    return block;
  };
  auto notionLink = [] {
    Block block = linking("notion", 'B');
    block.marks[0].link = QStringLiteral("https://www.notion.so/Page-0123456789abcdef0123456789abcdef");
    return block;
  };
  struct Case {
    const char* name;
    Block block;
    // The block ids expected on the A–B connection, or nullopt when no connection may arise at
    // all.
    std::optional<std::vector<QString>> references;
  };
  const Case cases[] = {
      {"a link in a table cell", cellLink(), ids({"table"})},
      {"a link chip", chip(), ids({"chip"})},
      {"two marks of one block count once", twice(), ids({"twice"})},
      {"another letter case of the prefix", upperPrefix(), std::nullopt},
      {"a link to the thought itself", linking("self", 'A'), std::nullopt},
      {"a link to a missing thought", linking("missing", 'Z'), std::nullopt},
      {"an imported page link", notionLink(), std::nullopt},
  };
  for (const Case& c : cases) {
    Collection library;
    addListedThought(library, 'B', {});
    addListedThought(library, 'A', {c.block});
    // With this page imported, the Notion address in the last case does resolve through
    // thoughtLinkTarget. The case therefore shows that reconciling ignores such links, not merely
    // that the target was absent.
    library.thoughts.set(NotionIdentity::stableID(u"page:0123456789abcdef0123456789abcdef"),
                         imported(NotionIdentity::stableID(u"page:0123456789abcdef0123456789abcdef"),
                                  QStringLiteral("0123456789abcdef0123456789abcdef")));
    reconcileThoughtReferences(library, thoughtID('A'));
    const Connection* connection = between(library, 'A', 'B');
    EXPECT_EQ(connection ? connection->referenceBlocks : std::nullopt, c.references) << c.name;
    // The count also catches a connection made to some other thought, such as A itself or the
    // imported page, which the lookup of A–B would not see.
    EXPECT_EQ(library.connections.size(), c.references ? 1 : 0) << c.name;
  }
}

// A links to B and B links to A; the connection lists both blocks.
class MutualLinks : public ::testing::Test {
protected:
  void SetUp() override {
    addListedThought(library, 'A', {linking("a1", 'B'), paragraph("a2")});
    addListedThought(library, 'B', {linking("b1", 'A')});
    addListedThought(library, 'C', {paragraph("c1")});
    // The first call files a1 under A–B and the second adds b1 to the same connection; neither
    // call alone would list both.
    reconcileThoughtReferences(library, thoughtID('A'));
    reconcileThoughtReferences(library, thoughtID('B'));
  }

public:
  // Replaces the thought's whole list. The block records stay in library.blocks, so a block
  // dropped here is unlisted but not deleted. Public, like the library, because the case lambdas
  // reach the fixture through a MutualLinks reference, which protected access would not allow.
  void setBlocks(char letter, std::vector<QString> blocks) {
    Thought thought = thoughtOf(library, letter);
    thought.blocks = std::move(blocks);
    library.thoughts.set(thought.id, thought);
  }

  Collection library;
};

TEST_F(MutualLinks, ReconcilingOneSideKeepsTheOtherSidesBlocksWhileTheyStillLink) {
  ASSERT_EQ(between(library, 'A', 'B')->referenceBlocks, ids({"a1", "b1"}));
  // Nothing has changed since SetUp, so a repeated call must neither lose b1 nor list a1 twice.
  reconcileThoughtReferences(library, thoughtID('A'));
  EXPECT_EQ(between(library, 'A', 'B')->referenceBlocks, ids({"a1", "b1"}));

  struct Case {
    const char* name;
    std::function<void(MutualLinks&)> change;
    std::vector<QString> expected;
  };
  const Case cases[] = {
      {"the other block is trashed", [](MutualLinks& f) { f.library.trashBlocks.set(QStringLiteral("b1"), {}); },
       ids({"a1"})},
      {"the other thought no longer lists it", [](MutualLinks& f) { f.setBlocks('B', {}); }, ids({"a1"})},
      {"it moved to a third thought",
       [](MutualLinks& f) {
         f.setBlocks('B', {});
         // b1 still links to A, but now on behalf of C. It would belong to the A–C connection, so
         // it must leave A–B.
         f.setBlocks('C', ids({"c1", "b1"}));
       },
       ids({"a1"})},
      {"it moved into the reconciled thought",
       [](MutualLinks& f) {
         f.setBlocks('B', {});
         // Inside A, b1 becomes a link from A to itself, which does not count.
         f.setBlocks('A', ids({"a1", "a2", "b1"}));
       },
       ids({"a1"})},
  };
  const Collection linked = library;
  for (const Case& c : cases) {
    // Each case starts again from the fully linked library, so changes do not pile up from one
    // case to the next.
    library = linked;
    c.change(*this);
    // Only A is reconciled, although the change was on B's side: entries of the other thought are
    // dropped once they are trashed or it no longer lists them.
    reconcileThoughtReferences(library, thoughtID('A'));
    EXPECT_EQ(between(library, 'A', 'B')->referenceBlocks, c.expected) << c.name;
  }
}

TEST_F(MutualLinks, TheLastLinkTakesAReferenceConnectionButNotAManualOne) {
  // Swaps both blocks for plain text under the same ids. The thoughts still list them, and the
  // connection still names them until it is reconciled.
  library.blocks.set(QStringLiteral("a1"), paragraph("a1"));
  library.blocks.set(QStringLiteral("b1"), paragraph("b1"));
  Collection manual = library;
  Connection made = *between(manual, 'A', 'B');
  // An unset flag counts as manual; only false marks a connection that lives by its references.
  // Both libraries are otherwise equal, so the different outcomes below come from this flag.
  made.manual = std::nullopt;
  manual.connections.set(made.id(), made);

  reconcileThoughtReferences(library, thoughtID('A'));
  // b1 no longer holds a link, yet it stays: it is neither trashed nor unlisted, and a call for A
  // does not drop it for its lost mark.
  EXPECT_EQ(between(library, 'A', 'B')->referenceBlocks, ids({"b1"})) << "B's side is B's to reconcile";
  reconcileThoughtReferences(library, thoughtID('B'));
  EXPECT_TRUE(library.connections.empty());

  reconcileThoughtReferences(manual, thoughtID('A'));
  reconcileThoughtReferences(manual, thoughtID('B'));
  // The manual connection survives with its list unset, not left as an empty list.
  EXPECT_EQ(*between(manual, 'A', 'B'), (Connection{t('A'), t('B'), std::nullopt, std::nullopt}));
}

TEST_F(MutualLinks, ConnectionsOfOtherThoughtsAreNotLookedAt) {
  // No block is called "nothing", so this list would not survive if the connection were looked at.
  const Connection stale{t('B'), t('C'), false, ids({"nothing"})};
  library.connections.set(stale.id(), stale);
  reconcileThoughtReferences(library, thoughtID('A'));
  EXPECT_EQ(*library.connections.find(stale.id()), stale);
  // Z is not in the library; the call must leave the connection alone here too.
  reconcileThoughtReferences(library, thoughtID('Z'));
  EXPECT_EQ(*library.connections.find(stale.id()), stale);
}

TEST(RebuildNativeReferences, DerivesEveryReferenceListAgainFromTheWriting) {
  Collection library;
  addListedThought(library, 'A', {linking("a1", 'B'), linking("a2", 'C')});
  addListedThought(library, 'B', {linking("b1", 'A')});
  addListedThought(library, 'C', {});
  addListedThought(library, 'D', {linking("d1", 'A')});
  Thought trashedD = thoughtOf(library, 'D');
  trashedD.trashed = Timestamp{1};
  library.thoughts.set(trashedD.id, trashedD);
  library.trashBlocks.set(QStringLiteral("a2"), Timestamp{1});

  // Ends stored as B, A, against the order by id. The rebuild keeps them so, replaces the stale
  // list with a1 and b1, and turns the manual flag from true to unset.
  const Connection userMadeWithLinks{t('B'), t('A'), true, ids({"stale"})};
  const Connection userMade{t('C'), t('B'), std::nullopt, ids({"stale"})};
  const Connection referenceOnly{t('A'), t('C'), false, ids({"a2"})};
  // Has a block as one end, so no link between thoughts can feed it. It stays because it is
  // manual, with its flag unset as well.
  const Connection toABlock{t('A'), ContentRef::block(QStringLiteral("c9")), true, std::nullopt};
  for (const Connection& c : {userMadeWithLinks, userMade, referenceOnly, toABlock}) library.connections.set(c.id(), c);

  rebuildNativeReferences(library);
  // Four before and four after, but not the same ones: A–C goes because its only link is in the
  // trash, and A–D is new from d1.
  EXPECT_EQ(library.connections.size(), 4);
  EXPECT_EQ(*between(library, 'A', 'B'), (Connection{t('B'), t('A'), std::nullopt, ids({"a1", "b1"})}));
  EXPECT_EQ(*between(library, 'B', 'C'), (Connection{t('C'), t('B'), std::nullopt, std::nullopt}));
  EXPECT_EQ(between(library, 'A', 'C'), nullptr) << "its only link is trashed";
  EXPECT_EQ(*between(library, 'A', 'D'), (Connection{t('A'), t('D'), false, ids({"d1"})}))
      << "links of a trashed thought count";
  EXPECT_EQ(*library.connections.find(toABlock.id()), (Connection{toABlock.a, toABlock.b, std::nullopt, std::nullopt}));

  const Collection rebuilt = library;
  // A second rebuild must find nothing left to change, in the connections or elsewhere in the
  // library.
  rebuildNativeReferences(library);
  EXPECT_EQ(library, rebuilt);
}

} // namespace
