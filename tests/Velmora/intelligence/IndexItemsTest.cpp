// Items and passages of a library, and the corpus kept across revisions.

#include "Velmora/intelligence/IndexItems.h"
#include "Velmora/intelligence/IndexCorpus.h"
#include "Velmora/intelligence/NamingTextCache.h"

#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include "core/model/Card.h"
#include "core/model/ReadableText.h"
#include "core/model/Workspace.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::addThought;
using testing::textBlock;

// Used wherever the model is not what a test varies. Fingerprints depend on it, so passages
// compared with each other must be made with the same one.
const QString itemsModel = QStringLiteral("text-embedding-3-large");

// Passage ids are built from this item id, so the first passage is "t:X:0".
IndexItem itemWithText(const QString& text) {
  IndexItem item;
  item.id = QStringLiteral("t:X");
  item.text = text;
  return item;
}

TEST(IndexItems, AThoughtGivesItsItemWithSpansThenItsBlockItems) {
  Collection library;
  addThought(library, QStringLiteral("T"), QStringLiteral("Plan"), 5,
             {textBlock(QStringLiteral("B1"), QStringLiteral("Buy milk")),
              textBlock(QStringLiteral("B2"), QStringLiteral("Call Ann")),
              textBlock(QStringLiteral("H"), QStringLiteral("Heading"), BlockKind::heading1)});
  const std::vector<IndexItem> items = indexItems::items(library);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].id, QStringLiteral("t:T"));
  EXPECT_EQ(items[0].title, QStringLiteral("Plan"));
  // The lines are joined by one newline each, which fixes the spans below: "Plan" takes 0 to 3 and
  // its newline 4, so B1 starts at 5. Its 8 characters and a newline put B2 at 14, and 8 more with
  // a newline put H at 23.
  EXPECT_EQ(items[0].text, QStringLiteral("Plan\nBuy milk\nCall Ann\nHeading"));
  // Headings have spans and text in the thought, but no item of their own.
  EXPECT_EQ(items[0].blockSpans,
            (std::vector<SearchBlockSpan>{
                {QStringLiteral("B1"), 5, 8}, {QStringLiteral("B2"), 14, 8}, {QStringLiteral("H"), 23, 7}}));
  // A block's item carries its thought's title in the text as a "Source:" line, while its own
  // title is the block's text.
  EXPECT_EQ(items[1].id, QStringLiteral("b:B1"));
  EXPECT_EQ(items[1].text, QStringLiteral("Source: Plan\nBuy milk"));
  EXPECT_EQ(items[1].title, QStringLiteral("Buy milk"));
  EXPECT_EQ(items[2].text, QStringLiteral("Source: Plan\nCall Ann"));
}

// E has neither title nor blocks, P has two empty blocks. Two items in all means that empty blocks
// give no items of their own.
TEST(IndexItems, EmptyThoughtsAndTheirFallbacks) {
  Collection library;
  addThought(library, QStringLiteral("E"), {}, 9, {});
  addThought(library, QStringLiteral("P"), {}, 8,
             {textBlock(QStringLiteral("P1"), {}), textBlock(QStringLiteral("P2"), {})});
  const std::vector<IndexItem> items = indexItems::items(library);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].title, QStringLiteral("Untitled thought"));
  // The fallback title is for display and does not enter the text, so an untitled, empty thought
  // yields no passage.
  EXPECT_TRUE(items[0].text.isEmpty());
  EXPECT_TRUE(indexItems::chunks(items[0], itemsModel).empty());
  // The newline is the separator between the two empty blocks; the missing title adds no line.
  // Since the text is not empty, it still makes one passage.
  EXPECT_EQ(items[1].text, QStringLiteral("\n"));
  EXPECT_EQ(indexItems::chunks(items[1], itemsModel).size(), 1u);
}

// A passage holds up to 1400 Unicode scalars, but its range counts QString's UTF-16 units, in
// which this emoji takes two. Cutting by units could split a surrogate pair.
TEST(IndexItems, PassagesCountScalarsNeverSplittingOne) {
  struct ChunkCase {
    QString text;
    std::vector<TextRange> ranges;
  };
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  // The first two cases sit at the limit and one past it. In the third, 1400 emoji fill 2800 units
  // and the "a" follows. In the fourth, "a" and 1399 emoji make 1 + 2798 = 2799 units, and the
  // last emoji takes the remaining 2.
  const std::vector<ChunkCase> cases = {
      {QString(1400, QLatin1Char('a')), {{0, 1400}}},
      {QString(1401, QLatin1Char('a')), {{0, 1400}, {1400, 1}}},
      {emoji.repeated(1400) + QLatin1Char('a'), {{0, 2800}, {2800, 1}}},
      {QLatin1Char('a') + emoji.repeated(1400), {{0, 2799}, {2799, 2}}},
  };
  for (const ChunkCase& c : cases) {
    const std::vector<IndexPassage> passages = indexItems::chunks(itemWithText(c.text), itemsModel);
    // This has to be an ASSERT, because the loop indexes c.ranges by the number of passages.
    ASSERT_EQ(passages.size(), c.ranges.size());
    for (size_t i = 0; i < passages.size(); ++i) {
      EXPECT_EQ(passages[i].range, c.ranges[i]);
      EXPECT_EQ(passages[i].id, QStringLiteral("t:X:") + QString::number(i));
      EXPECT_EQ(passages[i].text, c.text.mid(c.ranges[i].location, c.ranges[i].length));
    }
  }
}

TEST(IndexItems, FingerprintsAreSha256OfModelAndText) {
  // printf 'mhello' | sha256sum
  EXPECT_EQ(indexItems::fingerprint(QStringLiteral("m"), QStringLiteral("hello")),
            QStringLiteral("a4c6bb2b4a0f5ed33975e0a8bcef3b9013b0c380838c52d162851324ceb1f5d4"));
  // The same text under two models must differ, or a vector made by one model would pass for the
  // other's.
  const auto a = indexItems::chunks(itemWithText(QStringLiteral("same")), QStringLiteral("one"));
  const auto b = indexItems::chunks(itemWithText(QStringLiteral("same")), QStringLiteral("two"));
  EXPECT_NE(a[0].fingerprint, b[0].fingerprint);
}

TEST(IndexItems, OrderIsMostRecentlyOpenedThenIdAndTrashOrUnsavedIsLeftOut) {
  Collection library;
  // B is added before A with the same time, so insertion order cannot pass for the tie-break by
  // id. Z has the latest time among the thoughts and would come first if the Trash were not left
  // out.
  addThought(library, QStringLiteral("B"), QStringLiteral("b"), 5, {});
  addThought(library, QStringLiteral("A"), QStringLiteral("a"), 5, {});
  addThought(library, QStringLiteral("C"), QStringLiteral("c"), 7, {});
  addThought(library, QStringLiteral("Z"), QStringLiteral("z"), 9, {});
  Thought trashed = *library.thoughts.find(QStringLiteral("Z"));
  trashed.trashed = Timestamp{10};
  library.thoughts.set(trashed.id, trashed);
  addThought(library, QStringLiteral("K"), QStringLiteral("Kept"), 1,
             {textBlock(QStringLiteral("K1"), QStringLiteral("kept text"))});
  addThought(library, QStringLiteral("G"), QStringLiteral("Gone"), 1,
             {textBlock(QStringLiteral("G1"), QStringLiteral("gone"))});
  Thought gone = *library.thoughts.find(QStringLiteral("G"));
  gone.trashed = Timestamp{3};
  library.thoughts.set(gone.id, gone);

  Workspace saved;
  saved.id = QStringLiteral("W");
  saved.title = QStringLiteral("Trip");
  saved.saved = true;
  saved.opened = Timestamp{4};
  // Three cards cover the cases: a kept card with live content, a kept card whose thought is
  // trashed, and a card that is not kept.
  saved.cards = {Card{ContentRef::thought(QStringLiteral("K"))}, Card{ContentRef::thought(QStringLiteral("G"))},
                 Card{ContentRef::thought(QStringLiteral("C"))}};
  saved.cards[0].kept = true;
  saved.cards[1].kept = true; // trashed content
  saved.cards[2].kept = false;
  library.workspaces.set(saved.id, saved);
  // The copy differs in its id and the saved flag alone, so its absence from the list is due to
  // the flag.
  Workspace unsaved = saved;
  unsaved.id = QStringLiteral("U");
  unsaved.saved = false;
  library.workspaces.set(unsaved.id, unsaved);

  QStringList ids;
  for (const IndexItem& item : indexItems::items(library)) ids << item.id;
  // C was opened at 7, A and B at 5, K at 1. K's block follows its thought directly, and the
  // workspace comes after the thoughts although its time, 4, is later than K's.
  EXPECT_EQ(ids, (QStringList{QStringLiteral("t:C"), QStringLiteral("t:A"), QStringLiteral("t:B"),
                              QStringLiteral("t:K"), QStringLiteral("b:K1"), QStringLiteral("w:W")}));
  // The purpose line is followed by the writing of the kept, live card; the other two cards add
  // nothing.
  EXPECT_EQ(indexItems::items(library).back().text, QStringLiteral("Workspace purpose: Trip\nkept text"));
}

// A library with thoughts that link to each other, for the corpus tests.
Collection corpusLibrary() {
  Collection library;
  // Ids run from T00 to T29, zero-padded so that they sort by number. The opened time falls from
  // 100 to 71, which makes T00 the most recent.
  for (int i = 0; i < 30; ++i) {
    const QString id = QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0'));
    addThought(library, id, QStringLiteral("Title %1").arg(i), 100 - i,
               {textBlock(id + QStringLiteral("a"), QStringLiteral("first of %1").arg(i)),
                textBlock(id + QStringLiteral("b"), QStringLiteral("second of %1").arg(i))});
  }
  // T05 reads T06's title through a link chip.
  Block chip = textBlock(QStringLiteral("T05c"), QString(QChar(0xFFFC)));
  // The mark covers the block's single character, the object replacement character that holds the
  // chip's place in the text.
  TextMark mark{0, 1};
  mark.linkMention = LinkMention{QStringLiteral("velmora://thought/T06"), std::nullopt};
  chip.marks = {mark};
  Thought t5 = *library.thoughts.find(QStringLiteral("T05"));
  // A new block has to be entered in three places that must agree: the thought's list, the block
  // table and the location index. Its position is 2, after the blocks "a" and "b" at 0 and 1.
  t5.blocks.push_back(chip.id);
  library.blocks.set(chip.id, chip);
  library.blockLocations->set(chip.id, BlockLocation{t5.id, 2});
  library.thoughts.set(t5.id, t5);
  return library;
}

// A new corpus has no earlier state to reuse, so its passages are the reference for the
// incremental ones. The revision number can be 1 each time for the same reason.
std::vector<IndexPassage> fullRebuild(const Collection& library) {
  IndexCorpus corpus;
  EXPECT_TRUE(corpus.prepare(library, 1, itemsModel, {}));
  return corpus.wantedPassages();
}

TEST(IndexCorpus, AnIncrementalRebuildEqualsAFullOneAndRebuildsOnlyWhatChanged) {
  Collection library = corpusLibrary();
  IndexCorpus corpus;
  ASSERT_TRUE(corpus.prepare(library, 1, itemsModel, {}));
  // The first preparation has nothing to start from and builds all 30 thoughts.
  EXPECT_EQ(corpus.rebuiltThoughts(), 30);
  // Same revision and model: nothing is rebuilt.
  ASSERT_TRUE(corpus.prepare(library, 1, itemsModel, {}));

  struct Edit {
    const char* what;
    std::function<void(Collection&)> change;
    // An upper bound, so a corpus that does less work still passes. Renaming T06, for instance,
    // touches two thoughts: T06 and T05, which shows its title.
    int rebuilt; // at most
  };
  const std::vector<Edit> edits = {
      {"one block's text",
       [](Collection& c) {
         Block b = *c.blocks.find(QStringLiteral("T10a"));
         b.text += QLatin1Char('x');
         c.blocks.set(b.id, b);
       },
       2},
      {"a linked thought renamed",
       [](Collection& c) {
         Thought t = *c.thoughts.find(QStringLiteral("T06"));
         t.title = QStringLiteral("Renamed");
         c.thoughts.set(t.id, t);
       },
       2},
      {"a thought reopened",
       [](Collection& c) {
         // 1000 is above T00's 100, so T20 moves from 21st place to the front. Its writing stays
         // the same; this edit tests the order of the passages.
         Thought t = *c.thoughts.find(QStringLiteral("T20"));
         t.opened = Timestamp{1000};
         c.thoughts.set(t.id, t);
       },
       2},
      {"a block trashed", [](Collection& c) { c.trashBlocks.set(QStringLiteral("T11b"), Timestamp{5}); }, 2},
      {"a thought trashed",
       [](Collection& c) {
         Thought t = *c.thoughts.find(QStringLiteral("T12"));
         t.trashed = Timestamp{5};
         c.thoughts.set(t.id, t);
       },
       1},
  };
  std::int64_t revision = 1;
  for (const Edit& edit : edits) {
    // The edits add up, each applied to the library the previous one left, with revisions 2 to 6.
    // The comparison covers order as well as content, so a passage kept in the wrong place fails
    // too.
    edit.change(library);
    ASSERT_TRUE(corpus.prepare(library, ++revision, itemsModel, {}));
    EXPECT_LE(corpus.rebuiltThoughts(), edit.rebuilt) << edit.what;
    EXPECT_EQ(corpus.wantedPassages(), fullRebuild(library)) << edit.what;
  }
}

// Every live thought's writing as the cache gives it, and as rendering
// afresh does.
std::pair<QStringList, QStringList> keptAndFresh(naming::NamingTextCache& cache, const Collection& library) {
  // Both lists follow the same order of thoughts, so equal positions describe the same thought.
  // The cache is updated once before any writing is read from it, and rendered() afterwards tells
  // how much that pass had to render.
  QStringList kept, fresh;
  cache.update(library);
  for (const Thought* thought : indexItems::orderedThoughts(library)) {
    kept << cache.writing(library, *thought);
    fresh << text(library, ContentRef::thought(thought->id));
  }
  return {kept, fresh};
}

TEST(NamingTextCache, KeptWritingEqualsFreshWritingAndOnlyChangesAreRendered) {
  Collection library = corpusLibrary();
  naming::NamingTextCache cache;
  auto [kept, fresh] = keptAndFresh(cache, library);
  EXPECT_EQ(kept, fresh);
  EXPECT_EQ(cache.rendered(), 30);
  // Unchanged: only the thought that shows another's title is rendered.
  std::tie(kept, fresh) = keptAndFresh(cache, library);
  EXPECT_EQ(kept, fresh);
  // T05 is the one: its writing depends on T06's title, so an unchanged T05 does not prove that
  // the kept text still holds.
  EXPECT_EQ(cache.rendered(), 1);

  struct Edit {
    const char* what;
    std::function<void(Collection&)> change;
  };
  const std::vector<Edit> edits = {
      {"one block's text",
       [](Collection& c) {
         Block b = *c.blocks.find(QStringLiteral("T10a"));
         b.text = QStringLiteral("new words");
         c.blocks.set(b.id, b);
       }},
      // T05 shows T06's title.
      {"a linked thought renamed",
       [](Collection& c) {
         Thought t = *c.thoughts.find(QStringLiteral("T06"));
         t.title = QStringLiteral("Renamed");
         c.thoughts.set(t.id, t);
       }},
      {"a block trashed", [](Collection& c) { c.trashBlocks.set(QStringLiteral("T11b"), Timestamp{5}); }},
      {"a block moved to another thought",
       [](Collection& c) {
         // Moving a block changes both thoughts' lists and the block's location. T14 already has
         // two blocks, so the newcomer goes to position 2.
         Thought from = *c.thoughts.find(QStringLiteral("T13"));
         Thought to = *c.thoughts.find(QStringLiteral("T14"));
         // T13b must still be in T13's list here, since erasing the end iterator is undefined.
         from.blocks.erase(std::ranges::find(from.blocks, QStringLiteral("T13b")));
         to.blocks.push_back(QStringLiteral("T13b"));
         c.thoughts.set(from.id, from);
         c.thoughts.set(to.id, to);
         c.blockLocations->set(QStringLiteral("T13b"), BlockLocation{to.id, 2});
       }},
  };
  for (const Edit& edit : edits) {
    edit.change(library);
    std::tie(kept, fresh) = keptAndFresh(cache, library);
    EXPECT_EQ(kept, fresh) << edit.what;
    // Three is reached by the move: T13, T14 and T05, which is rendered on every pass. The other
    // edits need at most the changed thought and T05.
    EXPECT_LE(cache.rendered(), 3) << edit.what;
  }
}

TEST(IndexCorpus, ACancelledRebuildKeepsThePreviousCorpus) {
  const Collection library = corpusLibrary();
  IndexCorpus corpus;
  ASSERT_TRUE(corpus.prepare(library, 1, itemsModel, {}));
  // The token is cancelled before the call, so prepare() has to give up and return false.
  CancelToken cancelled;
  cancelled.cancel();
  EXPECT_FALSE(corpus.prepare(library, 2, QStringLiteral("other-model"), cancelled));
  // The failed call asked for another revision and another model, and neither may be recorded. If
  // revision 2 were, a later request for it could be answered from the old passages.
  EXPECT_EQ(corpus.revision(), 1);
  EXPECT_EQ(corpus.model(), itemsModel);
}

} // namespace
} // namespace velmora
