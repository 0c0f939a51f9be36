/*
 * Checks what is derived from a thought's blocks and links: the outline of its headings, the
 * heading that governs a block, and the blocks of other thoughts that refer to it. The functions
 * in thought_structure work an answer out from scratch, while ThoughtStructureCache keeps answers
 * between calls. Long runs of random changes demand that the kept answer equals the fresh one
 * after each step. The cache's revision numbers are compared too, to show that changes without
 * effect cause no new work. The runs are seeded, so a printed seed brings back the same choices.
 */
#include "Velmora/library/ThoughtStructure.h"

#include "core/model/BlockKind.h"
#include "core/model/ContentReplacement.h"
#include "core/model/LinkMention.h"

#include <gtest/gtest.h>

#include <random>

namespace velmora {
namespace {

// Starts from newEmptyParagraph so that the block comes with an id of its own, by which the tests
// find it again.
Block blockOf(BlockKind kind, const QString& text) {
  Block block = newEmptyParagraph();
  block.kind = kind;
  block.text = text;
  return block;
}

struct Expected {
  QString title;
  int level;
  // The parent is named by its title, because block ids are made while the test runs and cannot
  // stand in a table.
  std::optional<QString> parentTitle;
  // Counts the headings above this one in the tree, which can be fewer than its level suggests.
  int depth;
};

struct OutlineCase {
  // Also becomes the end of the test's name, so GoogleTest needs it unique and without spaces or
  // punctuation.
  const char* name;
  std::vector<std::pair<BlockKind, QString>> blocks;
  std::vector<Expected> headings;
};

class OutlineTable : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineTable, NestsHeadingsByTheirLevelsAndSkipsBlankOnes) {
  std::vector<Block> blocks;
  for (const auto& [kind, text] : GetParam().blocks) blocks.push_back(blockOf(kind, text));
  const std::vector<OutlineHeading> outline = thought_structure::outline(std::span<const Block>(blocks));
  ASSERT_EQ(outline.size(), GetParam().headings.size());
  // Turns a parent's id back into its title, trimmed as the outline trims it. An id that belongs
  // to no block gives an empty title, which then fails the comparison.
  auto titleOf = [&](const QString& id) {
    for (const Block& block : blocks)
      if (block.id == id) return block.text.trimmed();
    return QString();
  };
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Expected& expected = GetParam().headings[i];
    EXPECT_EQ(outline[i].title, expected.title) << i;
    EXPECT_EQ(outline[i].level, expected.level) << i;
    EXPECT_EQ(outline[i].depth, expected.depth) << i;
    // Presence is compared first and the titles only when both are there, so an empty optional is
    // not read.
    EXPECT_EQ(outline[i].parentID.has_value(), expected.parentTitle.has_value()) << i;
    if (outline[i].parentID && expected.parentTitle) {
      EXPECT_EQ(titleOf(*outline[i].parentID), *expected.parentTitle) << i;
    }
  }
}

using K = BlockKind;
// In the first case B is level 3 but sits right under A, so its depth is 1 and not 2; C, at level
// 2, closes B and hangs on A again; D goes under C at depth 2. In the second, Intro has nothing
// above it and is a root in spite of its level. In the third, the blank level 2 heading is passed
// over, so Under hangs on Top, and its spaces are trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineTable,
    ::testing::Values(
        OutlineCase{
            "levels1323",
            {{K::heading1, "A"}, {K::paragraph, "text"}, {K::heading3, "B"}, {K::heading2, "C"}, {K::heading3, "D"}},
            {{"A", 1, std::nullopt, 0}, {"B", 3, "A", 1}, {"C", 2, "A", 1}, {"D", 3, "C", 2}}},
        OutlineCase{"secondLevelFirst",
                    {{K::heading2, "Intro"}, {K::heading3, "Detail"}, {K::heading1, "Main"}},
                    {{"Intro", 2, std::nullopt, 0}, {"Detail", 3, "Intro", 1}, {"Main", 1, std::nullopt, 0}}},
        OutlineCase{"blankHeadingSkipped",
                    {{K::heading1, "Top"}, {K::heading2, "   "}, {K::heading3, " Under "}},
                    {{"Top", 1, std::nullopt, 0}, {"Under", 3, "Top", 1}}},
        OutlineCase{"noHeadings", {{K::paragraph, "just text"}, {K::bullet, "item"}}, {}}),
    [](const ::testing::TestParamInfo<OutlineCase>& test) { return std::string(test.param.name); });

TEST(ThoughtOutline, ATrashedHeadingIsNotListed) {
  Collection library;
  std::vector<Block> blocks{blockOf(K::heading1, "Kept"), blockOf(K::heading2, "Gone")};
  const QString gone = blocks[1].id;
  const ContentRef ref = addThought(library, QStringLiteral("T"), blocks, Timestamp{10});
  // Trashing adds an entry here and leaves the block in the library and in the thought's list, so
  // the outline has to consult this map.
  library.trashBlocks.set(gone, Timestamp{11});
  const std::vector<OutlineHeading> outline = thought_structure::outline(library, ref);
  ASSERT_EQ(outline.size(), 1u);
  EXPECT_EQ(outline[0].title, QStringLiteral("Kept"));
}

TEST(ThoughtOutline, CurrentHeading) {
  std::vector<Block> blocks{blockOf(K::paragraph, "before"), blockOf(K::heading1, "One"), blockOf(K::paragraph, "a"),
                            blockOf(K::heading2, "  "), blockOf(K::paragraph, "b")};
  const std::span<const Block> all(blocks);
  // A block before the first heading has none, and a heading governs itself. For block 4 the
  // search goes back over the blank heading at 3 and the paragraph at 2 to the heading at 1.
  EXPECT_EQ(thought_structure::currentHeading(blocks[0].id, all), std::nullopt);
  EXPECT_EQ(thought_structure::currentHeading(blocks[1].id, all), blocks[1].id);
  EXPECT_EQ(thought_structure::currentHeading(blocks[4].id, all), blocks[1].id) << "the blank heading governs nothing";
  EXPECT_EQ(thought_structure::currentHeading(QStringLiteral("missing"), all), std::nullopt);
}

// A library where thoughts link to a target through reference connections.
struct ReferenceLibrary {
  Collection library;
  ContentRef target;

  ReferenceLibrary() {
    target = addThought(library, QStringLiteral("Target"), {blockOf(K::paragraph, "body")}, Timestamp{1});
  }

  // A thought titled `title` with one block per entry; returns its block ids.
  std::vector<QString> addLinking(const QString& title, int blocks) {
    std::vector<Block> list;
    for (int i = 0; i < blocks; ++i) list.push_back(blockOf(K::paragraph, QStringLiteral("See target %1").arg(i)));
    const ContentRef ref = addThought(library, title, list, Timestamp{2});
    std::vector<QString> ids;
    for (const Block& block : list) ids.push_back(block.id);
    return ids;
  }
  // Goes through the block lists of the thoughts. A block that no list holds gives an empty id,
  // and if two lists held it the last one visited would win.
  QString thoughtOf(const QString& blockID) const {
    QString found;
    library.thoughts.forEach([&](const QString& id, const Thought& thought) {
      for (const QString& b : thought.blocks)
        if (b == blockID) found = id;
    });
    return found;
  }
  // The listed blocks are the places in the other thought that refer to the target; they are what
  // the references are made from.
  void connect(const ContentRef& from, std::vector<QString> referenceBlocks) {
    Connection connection{target, from, false, std::move(referenceBlocks)};
    library.connections.set(connection.id(), connection);
  }
};

// "See " and a chip linking to the thought.
Block linkingTo(const QString& thoughtID) {
  Block block = blockOf(K::paragraph, QStringLiteral("See ") + LinkMention::character());
  TextMark chip;
  // "See " takes up positions 0 to 3, so the mention character is at 4 and the mark covers that
  // one character.
  chip.start = 4;
  chip.length = 1;
  chip.linkMention = LinkMention{QStringLiteral("velmora://thought/") + thoughtID, std::nullopt};
  block.marks.push_back(chip);
  return block;
}

// Keeps order and repeats, so one comparison checks both the sorting and the number of references.
std::vector<QString> titlesOf(const std::vector<WritingReference>& references) {
  std::vector<QString> titles;
  for (const WritingReference& reference : references) titles.push_back(reference.title);
  return titles;
}

TEST(ThoughtReferencesTest, ListsOtherThoughtsOnceOrderedByTitleWithNumbersByValue) {
  ReferenceLibrary fixture;
  // Compared letter by letter "Notes 10" would come before "Notes 9"; the expected order goes by
  // the numbers, 9 before 10.
  const std::vector<QString> ten = fixture.addLinking(QStringLiteral("Notes 10"), 1);
  const std::vector<QString> nine = fixture.addLinking(QStringLiteral("Notes 9"), 2);
  const std::vector<QString> trashed = fixture.addLinking(QStringLiteral("Old"), 1);
  fixture.connect(ContentRef::thought(fixture.thoughtOf(ten[0])), {ten[0]});
  // The same block named twice counts once.
  fixture.connect(ContentRef::thought(fixture.thoughtOf(nine[0])), {nine[0], nine[1], nine[0]});
  Thought old = *fixture.library.thoughts.find(fixture.thoughtOf(trashed[0]));
  old.trashed = Timestamp{5};
  fixture.library.thoughts.set(old.id, old);
  // The link is stored although its thought is in the Trash, so it is the listing that has to
  // leave it out.
  fixture.connect(ContentRef::thought(old.id), {trashed[0]});
  // A thought linking to itself is not its own reference.
  Connection self{fixture.target, fixture.target, false,
                  std::vector<QString>{fixture.library.thoughts.find(fixture.target.rawID)->blocks[0]}};
  fixture.library.connections.set(QStringLiteral("self"), self);

  const std::vector<WritingReference> references = thought_structure::references(fixture.library, fixture.target);
  EXPECT_EQ(titlesOf(references),
            (std::vector<QString>{QStringLiteral("Notes 9"), QStringLiteral("Notes 9"), QStringLiteral("Notes 10")}));
  // Two blocks of Notes 9 and one of Notes 10 make three; the trashed thought and the link to
  // itself add nothing.
  ASSERT_EQ(references.size(), 3u);
  EXPECT_LT(references[0].id, references[1].id) << "same title: by block id";
  EXPECT_EQ(references[0].source, ContentRef::thought(fixture.thoughtOf(nine[0])));
  EXPECT_TRUE(references[2].excerpt.startsWith(QStringLiteral("See target")));

  // The cached answer, read through the connections index, is the same list.
  ThoughtStructureCache cache;
  EXPECT_EQ(cache.references(fixture.library, fixture.target), references);
  // The same address twice shows that the second call hands back the kept list instead of building
  // another.
  EXPECT_EQ(&cache.references(fixture.library, fixture.target), &cache.references(fixture.library, fixture.target));
}

TEST(ThoughtReferencesTest, CacheFollowsANewLink) {
  ReferenceLibrary fixture;
  ThoughtStructureCache cache;
  // Asked before a link exists, so the cache holds an empty answer that the new link has to
  // replace.
  EXPECT_TRUE(cache.references(fixture.library, fixture.target).empty());
  const std::vector<QString> ids = fixture.addLinking(QStringLiteral("Later"), 1);
  fixture.connect(ContentRef::thought(fixture.thoughtOf(ids[0])), {ids[0]});
  EXPECT_EQ(titlesOf(cache.references(fixture.library, fixture.target)), std::vector<QString>{QStringLiteral("Later")});
}

// The cache starts from the library's own connections index, however far
// behind the connections that index is: never read, one link behind, or
// still holding a link since removed. Its answer is the whole reading's.
TEST(ThoughtReferencesTest, CacheStartingFromTheLibrarysIndexAnswersAsTheWholeReading) {
  enum class Index { neverFollowed, behindAnAddedLink, behindARemovedLink };
  for (const Index index : {Index::neverFollowed, Index::behindAnAddedLink, Index::behindARemovedLink}) {
    ReferenceLibrary fixture;
    const std::vector<QString> first = fixture.addLinking(QStringLiteral("First"), 1);
    const std::vector<QString> second = fixture.addLinking(QStringLiteral("Second"), 1);
    const ContentRef firstRef = ContentRef::thought(fixture.thoughtOf(first[0]));
    fixture.connect(firstRef, {first[0]});
    if (index == Index::behindARemovedLink)
      fixture.connect(ContentRef::thought(fixture.thoughtOf(second[0])), {second[0]});
    // Brings the index level with the connections as they are at this moment. A link added after
    // this line is unknown to the index, and one removed after it is still held there, which gives
    // the two stale cases.
    if (index != Index::neverFollowed) fixture.library.endpoints.follow(fixture.library.connections);
    if (index == Index::behindAnAddedLink)
      fixture.connect(ContentRef::thought(fixture.thoughtOf(second[0])), {second[0]});
    // An equal connection is built again just to get the id under which connect stored the link.
    if (index == Index::behindARemovedLink)
      fixture.library.connections.remove(Connection{
          fixture.target, ContentRef::thought(fixture.thoughtOf(second[0])), false,
          std::vector<QString>{second[0]}}.id());

    // A new cache for each case, so it has no earlier answer and must start from the library's
    // index.
    ThoughtStructureCache cache;
    const std::vector<WritingReference> whole = thought_structure::references(fixture.library, fixture.target);
    EXPECT_EQ(cache.references(fixture.library, fixture.target), whole) << int(index);
    // The added link gives First and Second; in the other two cases First alone is left.
    EXPECT_EQ(titlesOf(whole).size(), index == Index::behindAnAddedLink ? 2u : 1u) << int(index);
  }
}

// The kept references answer as the references read afresh after every
// step of random changes: text typed into the thought's own blocks (one of
// them naming the thought itself), into the referring blocks and into the
// untitled thought whose writing their links read; the thought's title
// blanked (a link to it then reads its writing) or restored, blocks trashed,
// gone or moved between thoughts, and a connection's blocks changed. Typing
// in the thought's own blocks while it has a title (even in a block a
// connection names: the thought's own blocks are never its references)
// works nothing out again.
TEST(ThoughtReferencesTest, KeptReferencesAnswerAsTheReferencesReadAfresh) {
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(seed);
    // Gives a number from 0 to n - 1, so n must be above zero.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    ReferenceLibrary fixture;
    Collection& library = fixture.library;
    const ContentRef untitled = addThought(library, QString(), {blockOf(K::paragraph, "quiet")}, Timestamp{1});
    for (int i = 0; i < 5; ++i) {
      // The record is read again each time round, so the blocks appended before are kept. In the
      // end the thought lists its body and then five own blocks.
      Thought target = *library.thoughts.find(fixture.target.rawID);
      // Long enough that a link to the thought, untitled, reads only the
      // first few.
      const Block block = blockOf(K::paragraph, QStringLiteral("own %1 ").arg(i) + QString(30, u'w'));
      library.blocks.set(block.id, block);
      target.blocks.push_back(block.id);
      library.thoughts.set(target.id, target);
    }
    // Two blocks carry chips, one to the titled target and one to the untitled thought; the third
    // is plain and becomes a reference only if a connection names it.
    const ContentRef linking = addThought(
        library, QStringLiteral("Linking"),
        {linkingTo(fixture.target.rawID), linkingTo(untitled.rawID), blockOf(K::paragraph, "plain")}, Timestamp{1});
    const std::vector<QString> linkingBlocks = library.thoughts.find(linking.rawID)->blocks;
    fixture.connect(linking, {linkingBlocks[0], linkingBlocks[1]});
    // Block 0 is the body, so this is "own 0". The connection below names it as referring to its
    // own thought, which must not yield a reference.
    const QString ownReferring = library.thoughts.find(fixture.target.rawID)->blocks[1];
    library.connections.set(QStringLiteral("self"),
                            Connection{fixture.target, fixture.target, false, std::vector<QString>{ownReferring}});
    const QString untitledBlock = library.thoughts.find(untitled.rawID)->blocks[0];

    // One cache lives through the 60 steps, so an answer it wrongly keeps shows up in a later
    // comparison.
    ThoughtStructureCache cache;
    std::uint64_t revision = 0;
    for (int step = 0; step < 60; ++step) {
      // The list must not be empty, which the move in case 8 looks after. The id may belong to a
      // block that is gone from the library, so callers have to allow for that.
      const auto randomIn = [&](const ContentRef& thought) {
        const std::vector<QString>& ids = library.thoughts.find(thought.rawID)->blocks;
        return ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))];
      };
      // Tells whether there was a block to type in; a block that is gone stays gone and the step
      // changes nothing.
      const auto type = [&](const QString& id) {
        if (const Block* stored = library.blocks.find(id)) {
          Block typed = *stored;
          typed.text += QStringLiteral("x");
          library.blocks.set(id, typed);
          return true;
        }
        return false;
      };
      // Looked up again at each step, because the steps replace whole records.
      const Thought& target = *library.thoughts.find(fixture.target.rawID);
      // Set when the step typed something that cannot show in the references, so the cache must
      // not work them out again.
      bool unread = false;
      switch (pick(10)) {
      case 0:
      case 1:
      case 2: {
        const QString id = randomIn(fixture.target);
        // Without a title, links to the thought read its writing, so typing there may change an
        // excerpt and the revision is left unchecked.
        unread = type(id) && !target.title.isEmpty();
        break;
      }
      case 3: type(randomIn(linking)); break;
      case 4: type(untitledBlock); break;
      case 5: {
        Thought retitled = target;
        retitled.title = retitled.title.isEmpty() ? QStringLiteral("Target") : QString();
        library.thoughts.set(retitled.id, retitled);
        break;
      }
      case 6: {
        const QString id = randomIn(pick(2) ? fixture.target : linking);
        // Works as a switch: remove reports whether the block was in the Trash, and if it was not,
        // it goes there now.
        if (!library.trashBlocks.remove(id)) library.trashBlocks.set(id, Timestamp{2});
        break;
      }
      case 7: {
        const QString id = randomIn(fixture.target);
        // The thought goes on listing the id of a block that is gone, and picking that id again
        // puts a block back under it.
        if (!library.blocks.remove(id)) library.blocks.set(id, blockOf(K::paragraph, "back"));
        break;
      }
      case 8: {
        // A block moves to the end of the other thought's list.
        const bool fromTarget = pick(2) == 0;
        Thought from = *library.thoughts.find(fromTarget ? fixture.target.rawID : linking.rawID);
        Thought to = *library.thoughts.find(fromTarget ? linking.rawID : fixture.target.rawID);
        // The last block stays where it is, so that randomIn has something to pick from in both
        // thoughts.
        if (from.blocks.size() < 2) break;
        const auto moved = from.blocks.begin() + pick(static_cast<int>(from.blocks.size()));
        // The id is copied across before erase, which makes the iterator invalid.
        to.blocks.push_back(*moved);
        from.blocks.erase(moved);
        library.thoughts.set(from.id, from);
        library.thoughts.set(to.id, to);
        break;
      }
      default:
        // Either one block or three. The third may repeat one of the first two or be the plain
        // block, and a block moved in from the target can be picked as well.
        fixture.connect(linking, pick(2) ? std::vector<QString>{linkingBlocks[0]}
                                         : std::vector<QString>{linkingBlocks[0], linkingBlocks[1], randomIn(linking)});
        break;
      }
      // Stops at the first difference, since the later steps build on the same library and cache.
      ASSERT_EQ(cache.references(library, fixture.target), thought_structure::references(library, fixture.target))
          << "seed " << seed << ", step " << step;
      // At step 0 the cache has just given its first answer, so there is no earlier revision to
      // compare with.
      if (unread && step > 0) {
        EXPECT_EQ(cache.referencesRevision(), revision)
            << "worked out again needlessly, seed " << seed << ", step " << step;
      }
      // Taken after each step, so the next comparison covers the work of a single step.
      revision = cache.referencesRevision();
    }
  }
}

// A link to an untitled thought reads as the start of its writing: typing
// there changes the references' excerpts, typing further on does not and
// keeps them.
TEST(ThoughtReferencesTest, KeptReferencesOfAnUntitledThoughtFollowTheStartOfItsWriting) {
  ReferenceLibrary fixture;
  Collection& library = fixture.library;
  Thought target = *library.thoughts.find(fixture.target.rawID);
  target.title.clear();
  // Longer than the part a link reads, so the block after it is out of reach.
  const Block start = blockOf(K::paragraph, QString(80, u'a'));
  const Block later = blockOf(K::paragraph, QStringLiteral("later"));
  for (const Block& block : {start, later}) library.blocks.set(block.id, block);
  // The body goes from the list too, which makes start the first writing of the thought.
  target.blocks = {start.id, later.id};
  library.thoughts.set(target.id, target);
  const Block link = linkingTo(target.id);
  const ContentRef linking = addThought(library, QStringLiteral("Linking"), {link}, Timestamp{1});
  fixture.connect(linking, {link.id});

  ThoughtStructureCache cache;
  ASSERT_EQ(cache.references(library, fixture.target).size(), 1u);
  const std::uint64_t revision = cache.referencesRevision();
  // Types at the front of the block, where a change would show first if the link read that block
  // at all.
  const auto typeAtTheStart = [&](const Block& block) {
    Block typed = *library.blocks.find(block.id);
    typed.text.prepend(u'Z');
    library.blocks.set(typed.id, typed);
  };

  // Done before the start is touched, while the revision is still that of the first answer.
  typeAtTheStart(later);
  EXPECT_EQ(cache.references(library, fixture.target), thought_structure::references(library, fixture.target));
  EXPECT_EQ(cache.referencesRevision(), revision);

  typeAtTheStart(start);
  // Asked after the typing, so this is the renewed list. The 80 letters now begin with Z, and the
  // link reads "See Zaaa" and so on.
  const std::vector<WritingReference>& kept = cache.references(library, fixture.target);
  EXPECT_EQ(kept, thought_structure::references(library, fixture.target));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].excerpt.contains(QStringLiteral("See Zaaa"))) << kept[0].excerpt.toStdString();
}

// The kept outline answers as the outline worked out afresh after every
// step of random changes: text typed into paragraphs and headings, kinds
// turned into or out of headings, blocks in and out of the Trash or gone,
// the list reordered, and other thoughts' blocks; it is worked out again
// only when a heading is touched.
TEST(ThoughtOutlineCacheTest, KeptOutlineAnswersAsTheOutlineWorkedOutAfresh) {
  // Five kinds, matching pick(5) below; three are headings, and the paragraph and the to-do are
  // not.
  const BlockKind kinds[] = {BlockKind::paragraph, BlockKind::heading1, BlockKind::heading2, BlockKind::heading3,
                             BlockKind::todo};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::mt19937 random(seed);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Collection library;
    std::vector<Block> blocks;
    for (int i = 0; i < 10; ++i) blocks.push_back(blockOf(kinds[pick(5)], QStringLiteral("b%1").arg(i)));
    const ContentRef thought = addThought(library, "T", blocks, Timestamp{1});
    // Stands for writing elsewhere in the library, which must leave this thought's outline alone.
    const ContentRef other = addThought(library, "U", {blockOf(BlockKind::paragraph, "U")}, Timestamp{1});
    const QString otherBlock = library.thoughts.find(other.rawID)->blocks.front();
    ThoughtStructureCache cache;
    std::uint64_t revision = 0;
    for (int step = 0; step < 60; ++step) {
      const Thought& record = *library.thoughts.find(thought.rawID);
      const QString id = record.blocks[static_cast<std::size_t>(pick(static_cast<int>(record.blocks.size())))];
      // Null when an earlier step took the block out of the library, so the cases that edit it
      // check first.
      const Block* stored = library.blocks.find(id);
      bool paragraphTyping = false;
      switch (pick(7)) {
      case 0:
      case 1:
        if (stored) {
          Block typed = *stored;
          typed.text += QStringLiteral("x");
          // Typing in a heading changes its title, so the revision is held to stay the same only
          // for paragraphs.
          paragraphTyping = typed.kind == BlockKind::paragraph;
          library.blocks.set(id, typed);
        }
        break;
      case 2:
        if (stored) {
          Block turned = *stored;
          // The same kind can come up again, and then nothing about the block has changed.
          turned.kind = kinds[pick(5)];
          library.blocks.set(id, turned);
        }
        break;
      case 3:
        if (!library.trashBlocks.remove(id)) library.trashBlocks.set(id, Timestamp{2});
        break;
      case 4:
        // A block that was gone comes back as a heading, whatever it was before, so the outline
        // has to take it in.
        if (!library.blocks.remove(id)) library.blocks.set(id, blockOf(BlockKind::heading2, "back"));
        break;
      case 5: {
        Thought reordered = record;
        // No step adds to the list or takes from it, so ten ids remain and pick(10) stays in
        // range. The two picks may be equal, which leaves the order as it was.
        std::swap(reordered.blocks[static_cast<std::size_t>(pick(10))],
                  reordered.blocks[static_cast<std::size_t>(pick(10))]);
        library.thoughts.set(reordered.id, reordered);
        break;
      }
      default: {
        Block elsewhere = *library.blocks.find(otherBlock);
        elsewhere.text += QStringLiteral("y");
        library.blocks.set(otherBlock, elsewhere);
        // Treated like typing in a paragraph: the block belongs to another thought, so the outline
        // must be kept.
        paragraphTyping = true;
        break;
      }
      }
      ASSERT_EQ(cache.outline(library, thought), thought_structure::outline(library, thought))
          << "seed " << seed << ", step " << step;
      // The first step is left out, because the cache works out its first outline there whatever
      // the step did.
      if (paragraphTyping && step > 0) {
        EXPECT_EQ(cache.outlineRevision(), revision) << "worked out again needlessly";
      }
      revision = cache.outlineRevision();
    }
  }
}

} // namespace
} // namespace velmora
