// The projection patches a text showing one block list into the text of
// another, changing only what differs.
#include "EditorTestSupport.h"
#include "RandomBlocks.h"

#include "Velmora/editor/document/EditorProjection.h"

#include "Velmora/editor/document/DocumentFormats.h"
#include <QTextTable>
#include <gtest/gtest.h>

#include <random>

namespace velmora::testing {
namespace {

using EditorProjection::PlannedPatch;

// The result is dereferenced unchecked, so the blocks must line up with their own rendering.
// Blocks with repeated ids, for example, must not be passed here.
std::vector<TextRange> rangesOf(const std::vector<Block>& blocks) {
  MemoryEditorText text(BlockTypography::render(blocks, testContext()));
  return *EditorProjection::ranges(text, blocks);
}

// Plans against a rendering of `from`, so every patch's text range refers to the old text while
// its block range refers to `to`. The last callback answers whether an empty code block still has
// its placeholder. Answering true throughout keeps code blocks from adding patches of their own.
std::vector<PlannedPatch> planned(const std::vector<Block>& from, const std::vector<Block>& to,
                                  const QSet<QString>& refreshing = {}) {
  MemoryEditorText text(BlockTypography::render(from, testContext()));
  return EditorProjection::plan(from, to, rangesOf(from), text.length(), refreshing, [](qsizetype) { return true; });
}

// Each id also ends the block's text: "a" becomes "text a", 6 characters, or 7 with the line feed.
// The offsets expected in the tests below rest on that length.
std::vector<Block> paragraphs(std::initializer_list<const char*> ids) {
  std::vector<Block> blocks;
  for (const char* id : ids) blocks.push_back(block(id, BlockKind::paragraph, QStringLiteral("text %1").arg(id)));
  return blocks;
}

TEST(ProjectionPlan, PatchesOnlyWhatChanged) {
  const std::vector<Block> from = paragraphs({"a", "b", "c"});
  // A block's range includes its line feed, and the last block has none: 7 + 7 + 6 gives a text of
  // 20 characters.
  const auto ranges = rangesOf(from); // "text a\n" "text b\n" "text c"
  ASSERT_EQ(ranges, (std::vector<TextRange>{{0, 7}, {7, 7}, {14, 6}}));

  std::vector<Block> edited = from;
  edited[1].text += "!";
  // The second pair is a half-open range of blocks in the new list, so {1, 2} is the one block at
  // index 1, written over the old characters 7 to 13.
  EXPECT_EQ(planned(from, edited), (std::vector<PlannedPatch>{{{7, 7}, {1, 2}}}));

  std::vector<Block> inserted = from;
  inserted.insert(inserted.begin() + 1, block("n", BlockKind::paragraph, "new"));
  // A pure insertion has an empty text range, placed where the following block began: "b" started
  // at 7, so the new block goes in at 7 and "b" itself is not rewritten.
  EXPECT_EQ(planned(from, inserted), (std::vector<PlannedPatch>{{{7, 0}, {1, 2}}}));

  std::vector<Block> removed = from;
  removed.erase(removed.begin() + 1);
  // A pure removal is the reverse: the text range covers the old block with its line feed, and the
  // block range {1, 1} is empty.
  EXPECT_EQ(planned(from, removed), (std::vector<PlannedPatch>{{{7, 7}, {1, 1}}}));

  // A move is a removal and an insertion, even between neighbours.
  const std::vector<Block> moved = {from[1], from[0], from[2]};
  EXPECT_EQ(planned(from, moved).size(), 2u);

  // The block that stops being last gains its line feed.
  std::vector<Block> appended = from;
  appended.push_back(block("d", BlockKind::paragraph, "d"));
  // "text c" held 14 to 19 without a line feed, so it is rewritten whole as block 2. The new block
  // is then a separate insertion at 20, the end of the old text.
  EXPECT_EQ(planned(from, appended), (std::vector<PlannedPatch>{{{14, 6}, {2, 3}}, {{20, 0}, {3, 4}}}));

  // An id in the refreshing set gets its block written again although both lists hold it
  // unchanged. With no ids and equal lists the plan is empty.
  EXPECT_EQ(planned(from, from, {"b"}), (std::vector<PlannedPatch>{{{7, 7}, {1, 2}}}));
  EXPECT_TRUE(planned(from, from).empty());
}

TEST(ProjectionPlan, NeighboursOfTablesContentsAndPlaceholders) {
  Block table = block("t", BlockKind::table);
  table.cells = {{"x"}};
  const std::vector<Block> from = {block("a", BlockKind::paragraph, "a"), table, block("b", BlockKind::heading1, "B")};

  // Removing the table re-renders the block after it (it lost its spacing).
  const std::vector<Block> withoutTable = {from[0], from[2]};
  const auto patches = planned(from, withoutTable);
  ASSERT_EQ(patches.size(), 2u);
  // The first patch takes the table out. The second rewrites the heading, which has index 1 in the
  // new list.
  EXPECT_EQ(patches[1].blocks, (BlockRange{1, 2}));

  // A contents block follows the headings, and only them.
  const std::vector<Block> withContents = {from[0], block("c", BlockKind::contents), from[2]};
  std::vector<Block> renamed = withContents;
  renamed[2].text = "Renamed";
  // Two patches: the renamed heading and the contents block, which is equal in both lists but
  // shows the heading's text. Changing the paragraph instead, as below, leaves the contents block
  // alone.
  EXPECT_EQ(planned(withContents, renamed).size(), 2u);
  std::vector<Block> other = withContents;
  other[0].text = "changed";
  EXPECT_EQ(planned(withContents, other).size(), 1u);
  std::vector<Block> embedded = withContents;
  embedded[1].text = "x";
  // A change to the contents block itself is marked as rebuilding media, so the flag is not
  // limited to blocks that carry a media record.
  EXPECT_TRUE(planned(withContents, embedded).at(0).rebuildsMedia);

  // An empty code block without its placeholder is written again.
  const std::vector<Block> code = {block("k", BlockKind::code), block("z", BlockKind::paragraph, "z")};
  MemoryEditorText text(BlockTypography::render(code, testContext()));
  const auto codeRanges = rangesOf(code);
  EXPECT_TRUE(
      EditorProjection::plan(code, code, codeRanges, text.length(), {}, [](qsizetype) { return true; }).empty());
  // Both lists are the same here, so the one patch comes solely from the callback reporting the
  // placeholder of "k" as gone. "z" is a paragraph and is not affected.
  EXPECT_EQ(EditorProjection::plan(code, code, codeRanges, text.length(), {}, [](qsizetype) { return false; }).size(),
            1u);
  const std::vector<Block> noCode = {block("k", BlockKind::paragraph), code[1]};
  // Turning the code block into a paragraph under the same id counts as removing code, and the
  // patch has to say so.
  EXPECT_TRUE(EditorProjection::plan(code, noCode, codeRanges, text.length(), {}, [](qsizetype) { return true; })
                  .at(0)
                  .removesCode);
}

// Runs each test against both kinds of text, in memory and on a QTextDocument. The two must end in
// the same state and report the same replacements.
class Projection : public ::testing::TestWithParam<Holder> {
protected:
  // The text showing `from` after the update, or nothing when it declined.
  std::optional<TextSnapshot> patched(const std::vector<Block>& from, const std::vector<Block>& to,
                                      std::vector<std::pair<TextRange, QString>>* replacements = nullptr) {
    TextHolder text(GetParam(), BlockTypography::render(from, testContext()));
    // The observer is attached after the holder has set its content, so the list holds what the
    // update replaced and not the initial rendering.
    if (replacements)
      text->setReplacementObserver([&](TextRange range, const QString& by) { replacements->emplace_back(range, by); });
    if (!EditorProjection::update(*text, from, to, testContext())) return std::nullopt;
    return snapshot(*text);
  }
};

TEST_P(Projection, OneCharacterIsOneMinimalReplacement) {
  const std::vector<Block> from = paragraphs({"a", "b", "c"});
  std::vector<Block> to = from;
  to[1].text = "text xb";
  std::vector<std::pair<TextRange, QString>> replacements;
  EXPECT_EQ(patched(from, to, &replacements), snapshot(BlockTypography::render(to, testContext())));
  // "text b" starts at 7 and shares "text " with the new text, so the difference begins at 7 + 5 =
  // 12. Nothing is removed there and "x" goes in.
  EXPECT_EQ(replacements, (std::vector<std::pair<TextRange, QString>>{{{12, 0}, "x"}}));
}

TEST_P(Projection, ReplacesWholeCharactersOnly) {
  // Changing the skin tone of an emoji replaces the emoji, not half of it.
  std::vector<Block> from = {block("a", BlockKind::paragraph, QString::fromUtf8("hi 👍🏻!"))};
  std::vector<Block> to = {block("a", BlockKind::paragraph, QString::fromUtf8("hi 👍🏿!"))};
  std::vector<std::pair<TextRange, QString>> replacements;
  EXPECT_EQ(patched(from, to, &replacements), snapshot(BlockTypography::render(to, testContext())));
  ASSERT_EQ(replacements.size(), 1u);
  // The thumb and its skin tone take two UTF-16 units each, so the emoji covers 3 to 6, after "hi
  // ". The two tones differ in their last unit only; replacing just that unit would cut a
  // surrogate pair.
  EXPECT_EQ(replacements[0].first, (TextRange{3, 4}));
  EXPECT_EQ(replacements[0].second, QString::fromUtf8("👍🏿"));
}

TEST_P(Projection, TickingReplacesNoCharacters) {
  std::vector<Block> from = {block("a", BlockKind::todo, "task"), block("b", BlockKind::todo)};
  std::vector<Block> to = from;
  to[0].checked = true;
  to[1].checked = true; // the empty last line has only its own attributes
  std::vector<std::pair<TextRange, QString>> replacements;
  // Starts out holding a value, so that finding it empty afterwards proves both that the callback
  // ran and that it was given no texts. Starting empty would let a callback that never ran pass.
  std::optional<std::vector<QString>> told = std::vector<QString>{};
  TextHolder text(GetParam(), BlockTypography::render(from, testContext()));
  text->setReplacementObserver([&](TextRange range, const QString& by) { replacements.emplace_back(range, by); });
  // The callback runs before the text is changed and must return true for the update to go ahead.
  // "task" and its line feed are 5 characters and the empty second block adds none, which gives
  // the single range {0, 5}.
  ASSERT_TRUE(EditorProjection::update(
      *text, from, to, testContext(), {},
      [&](const std::vector<TextRange>& ranges, const std::optional<std::vector<QString>>& texts, bool) {
        // The two paragraphs touch: one patch.
        EXPECT_EQ(ranges, (std::vector<TextRange>{{0, 5}}));
        told = texts;
        return true;
      }));
  EXPECT_FALSE(told.has_value());
  EXPECT_TRUE(replacements.empty());
  EXPECT_EQ(snapshot(*text), snapshot(BlockTypography::render(to, testContext())));
}

TEST_P(Projection, DeclinesWithoutTouchingTheText) {
  const std::vector<Block> from = paragraphs({"a", "b"});
  const std::vector<Block> to = paragraphs({"a", "c"});
  const TextSnapshot rendered = snapshot(BlockTypography::render(from, testContext()));
  // One text serves all the refused updates below, so a partial write by any of them would show in
  // the final comparison.
  TextHolder text(GetParam(), BlockTypography::render(from, testContext()));
  // The refusals in turn: an old list that doesn't describe the text, an id repeated in the old
  // list, and an id repeated in the new one.
  EXPECT_FALSE(EditorProjection::update(*text, {}, to, testContext()));
  EXPECT_FALSE(EditorProjection::update(*text, paragraphs({"a", "a"}), to, testContext()));
  EXPECT_FALSE(EditorProjection::update(*text, from, paragraphs({"c", "c"}), testContext()));
  EXPECT_FALSE(EditorProjection::update(*text, paragraphs({"b", "a"}), to, testContext())); // runs in another order
  // Here the lists are fine and the callback refuses. Its false must stop the update before the
  // first write.
  EXPECT_FALSE(EditorProjection::update(*text, from, to, testContext(), {},
                                        [](const auto&, const auto&, bool) { return false; }));
  EXPECT_EQ(snapshot(*text), rendered);
}

TEST_P(Projection, EmptyLastLineLinesUpOnlyForTextBlocks) {
  const std::vector<Block> from = {block("a", BlockKind::paragraph, "a"), block("e", BlockKind::todo)};
  TextHolder text(GetParam(), BlockTypography::render(from, testContext()));
  // "a" and its line feed take 2 characters. The empty to-do has none, so its range is {2, 0} at
  // the very end of the text.
  EXPECT_EQ(EditorProjection::ranges(*text, from), (std::vector<TextRange>{{0, 2}, {2, 0}}));
  EXPECT_FALSE(EditorProjection::ranges(*text, std::vector<Block>{from[0], block("e", BlockKind::image)}));
  EXPECT_FALSE(EditorProjection::ranges(*text, std::vector<Block>{from[0], block("e", BlockKind::table)}));
}

// A document's blocks in order: each one's text, or "[filler]", and the
// row and column of the table cell holding it.
std::vector<std::string> documentShape(const QTextDocument& document) {
  std::vector<std::string> shape;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    std::string line = DocumentFormats::isFiller(block.blockFormat()) ? "[filler]" : block.text().toStdString();
    // A block inside a table gets its place and the table's width added: "x @0,1/2" is the text
    // "x" in row 0, column 1 of a table with 2 columns. The width tells apart tables whose cells
    // otherwise read the same.
    if (QTextTable* table = QTextCursor(block).currentTable()) {
      const QTextTableCell cell = table->cellAt(block.position());
      line += " @" + std::to_string(cell.row()) + "," + std::to_string(cell.column()) + "/" +
              std::to_string(table->columns());
    }
    shape.push_back(std::move(line));
  }
  return shape;
}

TEST_P(Projection, PatchingGivesExactlyTheRenderingOfTheNewList) {
  // The seed alone decides both lists, so the one printed on failure is enough to run the same
  // case again.
  for (unsigned seed = 1; seed <= 300; ++seed) {
    ListMaker maker(seed);
    const std::vector<Block> from = maker.list();
    const std::vector<Block> to = maker.edited(from);
    const auto result = patched(from, to);
    // Stops here if the update declined, since the next line dereferences the result.
    ASSERT_TRUE(result) << "seed " << seed;
    ASSERT_EQ(*result, snapshot(BlockTypography::render(to, testContext()))) << "seed " << seed;
    // Tables patched cell by cell group like freshly rendered ones.
    TextHolder again(GetParam(), BlockTypography::render(from, testContext()));
    EditorProjection::update(*again, from, to, testContext());
    TextHolder fresh(GetParam(), BlockTypography::render(to, testContext()));
    // Each decoding has a counter of its own, passed by reference. Sharing one would number the
    // second decoding's new ids from where the first ended, and equal texts would compare as
    // different.
    CountingIdentifiers ids, freshIDs;
    ASSERT_EQ(BlockTypography::decode(*again, again->trailingAttributes(), std::ref(ids)),
              BlockTypography::decode(*fresh, fresh->trailingAttributes(), std::ref(freshIDs)))
        << "seed " << seed;
    // And the document holds the blocks and tables a fresh one does: no
    // block of height 0 or 1 that a fresh rendering wouldn't have, where
    // the caret would stop unseen.
    if (again.document()) {
      // Only the document holder has a QTextDocument; for the memory holder `document()` is null
      // and this comparison is skipped.
      ASSERT_EQ(documentShape(*again.document()), documentShape(*fresh.document())) << "seed " << seed;
    }
  }
}

// Another text, counting the attribute changes made to it.
class CountingChanges final : public EditorText {
public:
  // Keeps a reference, so the wrapped text must outlive this object. Every call is passed on,
  // which lets the wrapped text be compared with a fresh rendering afterwards.
  explicit CountingChanges(EditorText& text) : text_(text) {}
  int changes = 0;

  qsizetype length() const override { return text_.length(); }
  QString text(TextRange range) const override { return text_.text(range); }
  EditorAttributes attributes(qsizetype at, TextRange* run = nullptr) const override {
    return text_.attributes(at, run);
  }
  void forEachRun(TextRange range, const RunVisitor& visit) const override { text_.forEachRun(range, visit); }
  void forEachRun(EditorKey key, TextRange range, const ValueVisitor& visit) const override {
    text_.forEachRun(key, range, visit);
  }
  TextRange paragraphRange(qsizetype at) const override { return text_.paragraphRange(at); }
  EditorAttributes trailingAttributes() const override { return text_.trailingAttributes(); }
  // Not counted, and neither are the replacing calls: attributes that arrive together with
  // characters are the cheap path the test wants to see used.
  void setTrailingAttributes(const EditorAttributes& attributes) override { text_.setTrailingAttributes(attributes); }
  void replace(TextRange range, const AttributedText& replacement) override { text_.replace(range, replacement); }
  void replaceEndingWith(TextRange range, const AttributedText& replacement,
                         const EditorAttributes& trailing) override {
    text_.replaceEndingWith(range, replacement, trailing);
  }
  // This, adding and removing are the three calls counted. One call counts once, however long its
  // range is.
  void setAttributes(TextRange range, const EditorAttributes& attributes) override {
    ++changes;
    text_.setAttributes(range, attributes);
  }
  void addAttributes(TextRange range, const EditorAttributes& attributes) override {
    ++changes;
    text_.addAttributes(range, attributes);
  }
  void removeAttribute(TextRange range, EditorKey key) override {
    ++changes;
    text_.removeAttribute(range, key);
  }
  void setContent(const AttributedText& content) override { text_.setContent(content); }
  void beginEditing() override { text_.beginEditing(); }
  void endEditing() override { text_.endEditing(); }
  void removeTemporaryColors(TextRange range) override { text_.removeTemporaryColors(range); }

private:
  EditorText& text_;
};

// Paragraphs of hundreds of formatted runs (a pasted page) are written with
// their attributes and not set again run by run: each change walks its
// paragraph, so a paste of many such paragraphs held the window for seconds.
// A word typed into one changes the attributes of no run either.
TEST_P(Projection, RunsTheTextAlreadyHoldsAreNotSetAgain) {
  const std::vector<Block> from = paragraphs({"a", "b"});
  Block formatted = block("n", BlockKind::paragraph);
  // 400 words of 5 characters make 2000. Even words are bold and every third is italic, so the
  // formatting changes from word to word, and the unmarked spaces keep neighbouring runs apart.
  for (int word = 0; word < 400; ++word) {
    TextMark mark;
    mark.start = formatted.text.size();
    mark.length = 4;
    mark.bold = word % 2 == 0;
    mark.italic = word % 3 == 0;
    formatted.text += QStringLiteral("word ");
    // Words with neither format get no mark, which leaves 267 marks: 200 bold and 134 italic, less
    // the 67 that are both.
    if (mark.bold || mark.italic) formatted.marks.push_back(mark);
  }
  // Inserted between the two old blocks, so the last block stays last and needs no rewriting for a
  // line feed.
  const std::vector<Block> to{from[0], formatted, from[1]};
  TextHolder text(GetParam(), BlockTypography::render(from, testContext()));
  CountingChanges counting(*text);
  ASSERT_TRUE(EditorProjection::update(counting, from, to, testContext()));
  EXPECT_EQ(snapshot(*text), snapshot(BlockTypography::render(to, testContext())));
  // Setting attributes run by run would take hundreds of calls for these marks; the limit of 2
  // holds however many runs there are.
  EXPECT_LE(counting.changes, 2);

  std::vector<Block> typed = to;
  // Word 200 begins at 200 * 5 = 1000, so the insertion falls between words and splits no mark.
  // Marks from there on move by the 4 characters of "new ", as the renderer would otherwise format
  // the wrong letters.
  typed[1].text.insert(1000, QStringLiteral("new "));
  for (TextMark& mark : typed[1].marks)
    if (mark.start >= 1000) mark.start += 4;
  // The first update's calls must not count against the second.
  counting.changes = 0;
  ASSERT_TRUE(EditorProjection::update(counting, to, typed, testContext()));
  EXPECT_EQ(snapshot(*text), snapshot(BlockTypography::render(typed, testContext())));
  EXPECT_LE(counting.changes, 2);
}

// `holderName` gives the two runs of each test the endings Memory and Document.
INSTANTIATE_TEST_SUITE_P(Editor, Projection, ::testing::Values(Holder::memory, Holder::document), holderName);

} // namespace
} // namespace velmora::testing
