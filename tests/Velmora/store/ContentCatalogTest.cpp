// The content and connection catalogues: what is listed and in which order,
// the folded search over text, title and context, connecting exclusions,
// the limit, and the actor's cache by revision.
#include "StoreTestSupport.h"

#include "Velmora/store/ConnectionCatalog.h"
#include "Velmora/store/ContentCatalog.h"
#include "Velmora/store/ContentCatalogIndex.h"

#include "core/model/Availability.h"
#include "core/model/ContentReplacement.h"

namespace velmora::testing {
namespace {

// A thought with a chosen title and one paragraph per text, opened at `opened`.
ContentRef addCatalogThought(Collection& library, const QString& title, const std::vector<QString>& texts,
                             double opened, const QString& id = {}) {
  // Each text becomes one paragraph, in the given order; an empty text gives an empty paragraph.
  std::vector<Block> blocks;
  for (const QString& text : texts) {
    Block block = newEmptyParagraph();
    block.text = text;
    blocks.push_back(block);
  }
  ContentRef ref = addThought(library, title, blocks, Timestamp{opened});
  Thought thought = *library.thoughts.find(ref.rawID);
  thought.titleIsUserChosen = true;
  thought.opened = Timestamp{opened};
  if (!id.isEmpty()) {
    // Thoughts are stored by id, so the entry under the old id has to go before the id changes;
    // otherwise the thought would be in the library twice. The returned reference is rebuilt for
    // the new id.
    library.thoughts.remove(thought.id);
    thought.id = id;
    ref = ContentRef::thought(id);
  }
  library.thoughts.set(thought.id, thought);
  return ref;
}

// Keeps the order of the items, so comparing the titles checks the sorting as well.
std::vector<QString> titlesOf(const std::vector<ContentCandidate>& items) {
  std::vector<QString> titles;
  for (const ContentCandidate& item : items) titles.push_back(item.title);
  return titles;
}

TEST(ContentCatalog, ThoughtsNewestFirstTiesByIdAndUntitledNamed) {
  Collection library;
  addCatalogThought(library, "Older", {"one"}, 10);
  addCatalogThought(library, "Tie B", {"two"}, 20, "B-ID");
  addCatalogThought(library, "Tie A", {"three"}, 20, "A-ID");
  addCatalogThought(library, "", {""}, 5);
  // Opened at 30, this would head the list if writing in the Trash were not left out.
  const ContentRef trashed = addCatalogThought(library, "Gone", {"x"}, 30);
  Thought gone = *library.thoughts.find(trashed.rawID);
  gone.trashed = Timestamp{31};
  library.thoughts.set(gone.id, gone);

  const std::vector<ContentCandidate> thoughts = ContentCatalog::index(library, false, std::nullopt, 80);
  EXPECT_EQ(titlesOf(thoughts), (std::vector<QString>{"Tie A", "Tie B", "Older", "Untitled thought"}));
  // In blocks mode the empty paragraph is not offered.
  const std::vector<ContentCandidate> blocks = ContentCatalog::index(library, true, std::nullopt, 80);
  // Blocks follow the order of their thoughts and use their own text as title; the thought's title
  // moves to the source.
  EXPECT_EQ(titlesOf(blocks), (std::vector<QString>{"three", "two", "one"}));
  EXPECT_EQ(blocks[0].source, QStringLiteral("Tie A"));
  EXPECT_EQ(ContentCatalog::index(library, false, std::nullopt, 2).size(), 2u);
}

TEST(ContentCatalog, FilterFoldsEveryPartOfTheSearchText) {
  Collection library;
  addCatalogThought(library, "Café Plans", {"the budget review"}, 3);
  addCatalogThought(library, "Other", {"nothing here"}, 2);
  // Same titles: context labels tell them apart ("Created …").
  addCatalogThought(library, "Notes", {"alpha"}, 1);
  addCatalogThought(library, "Notes", {"beta"}, 0);
  // The context labels are worked out here, over the whole list. Only the two thoughts named Notes
  // need one, which is why the query "created" finds those two and no others.
  const std::vector<ContentCandidate> items = ContentCatalog::index(library, false, std::nullopt, 80);

  struct FilterCase {
    const char* query;
    std::vector<QString> titles;
  };
  // A query is split into words and each must occur somewhere in the folded search text. For "caf
  // udg", the first is part of "cafe" in the title and the second part of "budget" in the text. A
  // query of nothing but white space, including the line separator, counts as empty and keeps
  // everything in order.
  const FilterCase cases[] = {
      {"", {"Café Plans", "Other", "Notes", "Notes"}},
      {"  \t\u2028 ", {"Café Plans", "Other", "Notes", "Notes"}},
      // Capitals and accents in the query; a word only in the title.
      {"CAFE", {"Café Plans"}},
      {"PLANS", {"Café Plans"}},
      // One word in the title, one in the text, parts of words.
      {"caf udg", {"Café Plans"}},
      // A word only in the context label.
      {"created", {"Notes", "Notes"}},
      {"zebra", {}},
  };
  for (const FilterCase& test : cases)
    EXPECT_EQ(titlesOf(ContentCatalog::filter(items, QString::fromUtf8(test.query))), test.titles) << test.query;
}

// The request starts from the block inside C, which is connected to the thoughts A and B.
// Exclusion goes by the exact reference, so the thought C is still offered for its own block.
TEST(ContentCatalog, ConnectingLeavesOutItselfAndEverythingConnected) {
  Collection library;
  const ContentRef a = addCatalogThought(library, "A", {"a"}, 4);
  const ContentRef b = addCatalogThought(library, "B", {"b"}, 3);
  const ContentRef c = addCatalogThought(library, "C", {"c"}, 2);
  const ContentRef block = ContentRef::block(library.thoughts.find(c.rawID)->blocks.front());
  connect(library, block, a);
  library.connections.set(Connection::idBetween(block, b), Connection{block, b, false, std::vector<QString>{"x"}});
  // The thought with the block's id string is not the block.
  const ContentRef sameID = addCatalogThought(library, "Same id", {"s"}, 1, block.rawID);

  ContentCatalogIndex index;
  CatalogRequest request{library, 1, false, QString(), block};
  const CatalogAnswer found = await(index.matches(request));
  ASSERT_TRUE(found);
  EXPECT_EQ(titlesOf(*found), (std::vector<QString>{"C", "Same id"}));
  request.blocks = true;
  const CatalogAnswer blocks = await(index.matches(request));
  ASSERT_TRUE(blocks);
  // In blocks mode the starting block "c" is missing, but "a" and "b" are listed: the connections
  // lead to the thoughts A and B, not to the paragraphs in them.
  EXPECT_EQ(titlesOf(*blocks), (std::vector<QString>{"a", "b", "s"}));
  // Guards the premise: if the ids differed, finding "Same id" in the lists would prove nothing.
  EXPECT_EQ(sameID.rawID, block.rawID);
}

TEST(ContentCatalog, TheIndexBuildsOncePerRevisionAndACancelledBuildKeepsTheOldEntry) {
  Collection library;
  // 120 thoughts are more than the page of 80 asked for at the end, so the page limit has
  // something to cut.
  for (int i = 0; i < 120; ++i) addCatalogThought(library, QStringLiteral("T%1").arg(i), {"text"}, i);
  ContentCatalogIndex index;
  ASSERT_TRUE(await(index.matches(CatalogRequest{library, 7, false, QString(), std::nullopt})));
  // The search text is different but the revision is the same, so the stored index is filtered
  // again and the build count stays at one.
  ASSERT_TRUE(await(index.matches(CatalogRequest{library, 7, false, QStringLiteral("t1"), std::nullopt})));
  EXPECT_EQ(index.builds(), 1);

  // A newer revision whose request is cancelled: no answer, nothing stored.
  Collection newer = library;
  addCatalogThought(newer, "Newest", {"text"}, 1000);
  CatalogRequest cancelled{newer, 8, false, QString(), std::nullopt};
  // Set before the request is handed over, so the result does not depend on timing.
  cancelled.cancel->store(true);
  EXPECT_FALSE(await(index.matches(cancelled)));
  EXPECT_EQ(index.builds(), 1);
  // Asking for revision 7 again needs no new build, which shows that the cancelled request for
  // revision 8 did not push the older entry out.
  const CatalogAnswer old = await(index.matches(CatalogRequest{library, 7, false, QString(), std::nullopt}));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->size(), 120u);
  EXPECT_EQ(index.builds(), 1);

  // The same revision 8, now not cancelled, gives an answer. Of its 121 thoughts 80 come back, led
  // by the one opened at 1000.
  const CatalogAnswer page = await(index.firstPage(CatalogRequest{newer, 8, false, QString(), std::nullopt}, 80));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), 80u);
  EXPECT_EQ(page->front().title, QStringLiteral("Newest"));
}

TEST(ConnectionCatalog, SortsByTitleAsReadersDoAndNamesContexts) {
  Collection library;
  const ContentRef hub = addCatalogThought(library, "Hub", {"h"}, 9);
  const ContentRef plan10 = addCatalogThought(library, "Plan 10", {"x"}, 1);
  const ContentRef plan9 = addCatalogThought(library, "Plan 9", {"y"}, 2);
  const ContentRef banana = addCatalogThought(library, "Banana", {"z"}, 3);
  const ContentRef apple = addCatalogThought(library, "apple", {"w"}, 4);
  const ContentRef holder = addCatalogThought(library, "Same", {"Same"}, 5);
  const ContentRef block = ContentRef::block(library.thoughts.find(holder.rawID)->blocks.front());
  const ContentRef gone = addCatalogThought(library, "Gone", {"g"}, 6);
  // All seven are connected while still in use, and Gone is put in the Trash afterwards. Its
  // connection remains in the library, so the catalogue has to leave that row out itself: six rows
  // are expected.
  for (const ContentRef& other : {plan10, plan9, banana, apple, block, holder, gone}) connect(library, hub, other);
  Thought trashed = *library.thoughts.find(gone.rawID);
  trashed.trashed = Timestamp{7};
  library.thoughts.set(trashed.id, trashed);

  const std::vector<ContentCandidate> rows = ConnectionCatalog::connected(hub, library);
  // Case is ignored, so "apple" comes before "Banana", and digits are compared as numbers, so 9
  // comes before 10. A plain comparison of characters would reverse both pairs. When a thought was
  // opened plays no part here, unlike in the content catalogue.
  EXPECT_EQ(titlesOf(rows), (std::vector<QString>{"apple", "Banana", "Plan 9", "Plan 10", "Same", "Same"}));
  // The block ("b:") before the thought ("t:") of the same title.
  EXPECT_EQ(rows[4].ref, block);
  // The source tells the two rows named "Same" apart: a block names the thought that holds it, and
  // a thought has none.
  EXPECT_EQ(rows[4].source, QStringLiteral("Same"));
  EXPECT_EQ(rows[5].ref, holder);
  EXPECT_FALSE(rows[5].source);
  // Content connected only to writing in the Trash lists nothing.
  const ContentRef lonely = addCatalogThought(library, "Lonely", {"l"}, 8);
  connect(library, lonely, gone);
  EXPECT_TRUE(ConnectionCatalog::connected(lonely, library).empty());

  Collection cafe;
  const ContentRef centre = addCatalogThought(cafe, "Centre", {"c"}, 1);
  const ContentRef accented = addCatalogThought(cafe, "Café", {"x"}, 2);
  connect(cafe, centre, accented);
  // The row keeps its search text already folded, without the accent and the capital, so that a
  // folded query can match it.
  EXPECT_TRUE(ConnectionCatalog::connected(centre, cafe)[0].searchText.startsWith(QStringLiteral("cafe  ")));
}

} // namespace
} // namespace velmora::testing
