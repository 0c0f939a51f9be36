// The kept answers of which thoughts need an overview equal the rule asked
// afresh through any sequence of edits, and only changed thoughts are worked
// out again; the capped character count of long text.
#include "Velmora/intelligence/CanvasOverviewLengths.h"
#include "Velmora/intelligence/CanvasReadingPolicy.h"
#include "tests/Velmora/intelligence/IntelligenceTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora::testing {
namespace {

// The expected counts centre on 561, one more than the 560 characters a thought may hold before it
// needs an overview. Counting up to 561 is therefore enough to tell the two sides apart, however
// long the text is.
TEST(CanvasOverviewLengths, CappedCharactersLookOnlyAsFarAsTheCapNeeds) {
  struct Case {
    const char* name;
    QString text;
    int cap;
    int count;
  };
  // An e followed by a combining acute accent: two QChars in the string, but one character to a
  // reader. Three of them make a text of size 6 that must count as 3.
  const QString accented = QStringLiteral("e\u0301");
  // The CR LF case separates characters from string size: 559 letters plus the pair is a QString
  // of size 561, yet the count is 560 and stays under the cap. In the two cases with a mark near
  // the cap, the mark must neither add a character nor push the result past 561.
  const std::vector<Case> cases{
      {"short", QStringLiteral("abc"), 5, 3},
      {"long Latin text", QString(2000, 'x'), 561, 561},
      {"a mark right after the cap joins the last counted character", QString(561, 'x') + QChar(0x301), 561, 561},
      {"a mark on the last counted character", QString(560, 'x') + accented + QString(10, 'x'), 561, 561},
      {"CR LF is one character", QString(559, 'x') + QStringLiteral("\r\n"), 561, 560},
      {"combined characters count once", accented.repeated(3), 10, 3},
      {"marks far past the cap", QString(600, 'x') + accented, 561, 561},
  };
  for (const Case& c : cases) EXPECT_EQ(CanvasReadingPolicy::cappedCharacters(c.text, c.cap), c.count) << c.name;
}

// A small library that random edits keep changing: thoughts listing blocks
// of a shared pool, some listed blocks missing, some in the Trash.
class RandomLibrary {
public:
  // Blocks come first and about one in ten is left out, while thoughts draw from all 60 IDs, so
  // some thoughts list a block that is not in the library from the start.
  explicit RandomLibrary(unsigned seed) : random_(seed) {
    for (int b = 0; b < kBlocks; ++b)
      if (chance(0.9)) library.blocks.set(blockID(b), randomBlock(b));
    for (int t = 0; t < kThoughts; ++t) library.thoughts.set(thoughtID(t), randomThought(t));
  }

  // Makes one random change. Both targets are drawn before the kind of edit is chosen, and
  // replacing a block's text has two chances in seven. A removed block or thought can return
  // through a later edit, so kept answers also have to survive things that vanish and come back.
  void edit() {
    const int b = pick(kBlocks);
    const int t = pick(kThoughts);
    switch (pick(7)) {
    case 0:
    case 1: library.blocks.set(blockID(b), randomBlock(b)); break;
    // The block's Trash entry, if it has one, stays, and thoughts go on listing the ID. Both
    // leftovers are states the kept answers must handle.
    case 2: library.blocks.remove(blockID(b)); break;
    case 3:
      // Toggles the Trash entry without looking at whether the block exists, so an ID can be in
      // the Trash and missing from the library at once.
      if (library.trashBlocks.contains(blockID(b)))
        library.trashBlocks.remove(blockID(b));
      else
        library.trashBlocks.set(blockID(b), Timestamp{1});
      break;
    case 4: library.thoughts.set(thoughtID(t), randomThought(t)); break;
    case 5: library.thoughts.remove(thoughtID(t)); break;
    case 6: {
      // One more block listed at the end.
      Thought thought = library.thoughts.find(thoughtID(t)) ? *library.thoughts.find(thoughtID(t)) : randomThought(t);
      // Appended to a copy, which the next line stores whole. The block may already be listed,
      // giving a duplicate, and a thought that had been removed is created anew with this block at
      // its end.
      thought.blocks.push_back(blockID(b));
      library.thoughts.set(thoughtID(t), thought);
      break;
    }
    }
  }

  static constexpr int kThoughts = 12;
  static constexpr int kBlocks = 60;
  static QString thoughtID(int t) { return QStringLiteral("T%1").arg(t); }
  static QString blockID(int b) { return QStringLiteral("B%1").arg(b); }
  // The distribution includes both ends, hence the minus one: pick(7) gives 0 to 6. The bound must
  // be at least 1.
  int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

  Collection library;

private:
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  // Joins zero to three pieces, so a block can be empty, blank, padded with spaces or long. Three
  // pieces of 200 make 600 characters, enough for a single block to take its thought over the
  // limit.
  Block randomBlock(int b) {
    static const QString pieces[] = {QStringLiteral(""), QStringLiteral("   "), QStringLiteral("word"),
                                     QString(90, 'x'),   QString(200, 'y'),     QStringLiteral(" e\u0301 ")};
    QString text;
    for (int i = pick(4); i > 0; --i) text += pieces[pick(6)];
    return textBlock(blockID(b), text, chance(0.1) ? BlockKind::heading1 : BlockKind::paragraph);
  }
  // Lists zero to ten blocks, with repeats possible. This falls on both sides of the seven-block
  // limit, so thoughts can need an overview by number of blocks as well as by length.
  Thought randomThought(int t) {
    Thought thought;
    thought.id = thoughtID(t);
    for (int i = pick(11); i > 0; --i) thought.blocks.push_back(blockID(pick(kBlocks)));
    return thought;
  }

  std::mt19937 random_;
};

// Compares the kept answers with the rule asked directly, over 20 seeds of 150 steps each. One
// CanvasOverviewLengths lives through a whole seed, so an answer kept too long shows up as a
// mismatch at a later step.
TEST(CanvasOverviewLengths, EqualTheRuleThroughRandomEdits) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    RandomLibrary random(seed);
    CanvasOverviewLengths lengths;
    for (int step = 0; step < 150; ++step) {
      if (step > 0) random.edit();
      // Ask about some thoughts only, so unasked ones are caught up later,
      // and about one that may not exist.
      for (int t = 0; t <= RandomLibrary::kThoughts; ++t) {
        // Skips about a third of the questions. The draw comes from the same generator as the
        // edits, so changing how often it is called changes every later edit of that seed.
        if (random.pick(3) == 0) continue;
        const ContentRef ref = ContentRef::thought(RandomLibrary::thoughtID(t));
        ASSERT_EQ(lengths.needsOverview(ref, random.library), CanvasReadingPolicy::needsOverview(ref, random.library))
            << "seed " << seed << " step " << step << " thought " << t;
      }
    }
  }
}

// The computed() counter shows the work done: it rises by one for each thought worked out again
// and stays put when a kept answer is returned.
TEST(CanvasOverviewLengths, WorksOutAgainOnlyTheThoughtsAnEditTouched) {
  Collection library;
  // Together 600 characters, over the limit of 560, while L1 alone has 400. Putting L2 in the
  // Trash is therefore enough to turn the answer round.
  addThought(library, QStringLiteral("long"), QString(), 1,
             {textBlock(QStringLiteral("L1"), QString(400, 'x')), textBlock(QStringLiteral("L2"), QString(200, 'x'))});
  addThought(library, QStringLiteral("short"), QString(), 1, {textBlock(QStringLiteral("S1"), QStringLiteral("Hi"))});
  CanvasOverviewLengths lengths;
  const ContentRef longThought = ContentRef::thought(QStringLiteral("long"));
  const ContentRef shortThought = ContentRef::thought(QStringLiteral("short"));
  auto ask = [&] {
    return std::pair(lengths.needsOverview(longThought, library), lengths.needsOverview(shortThought, library));
  };
  EXPECT_EQ(ask(), std::pair(true, false));
  EXPECT_EQ(lengths.computed(), 2);
  EXPECT_EQ(ask(), std::pair(true, false));
  EXPECT_EQ(lengths.computed(), 2); // nothing changed

  library.trashBlocks.set(QStringLiteral("L2"), Timestamp{1});
  EXPECT_EQ(ask(), std::pair(false, false));
  EXPECT_EQ(lengths.computed(), 3); // only the thought listing L2

  // A text of 561 characters in a single block is just over the limit, so the short thought now
  // needs an overview. The long one is not worked out again, and the counter rises by one.
  library.blocks.set(QStringLiteral("S1"), textBlock(QStringLiteral("S1"), QString(561, 'z')));
  EXPECT_EQ(ask(), std::pair(false, true));
  EXPECT_EQ(lengths.computed(), 4);
  // S1 now holds 561 characters, yet asked about as a block it needs no overview: the rule applies
  // to thoughts.
  EXPECT_FALSE(lengths.needsOverview(ContentRef::block(QStringLiteral("S1")), library));
}

} // namespace
} // namespace velmora::testing
