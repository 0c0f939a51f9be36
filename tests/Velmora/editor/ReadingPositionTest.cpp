// Where the reader of a thought was, noted while they scroll and move the
// caret (0.15 s after the last move, on the store's manual time) and put
// back when the thought is shown again, and the block anchors it is made
// of. Real editors, offscreen, on a store over a temporary library.
#include "LiveEditorTestSupport.h"

#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/find/EditorReading.h"
#include "Velmora/editor/find/Folding.h"
#include "Velmora/editor/find/ReadingAnchors.h"
#include "Velmora/store/EditorOutline.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

// 150 paragraphs long enough to wrap at the page's width.
std::vector<Block> longThought() {
  std::vector<Block> blocks;
  for (int n = 0; n < 150; ++n)
    blocks.push_back(
        paragraph(QStringLiteral("B%1").arg(n), QStringLiteral("Paragraph %1 ").arg(n).repeated(n % 3 == 0 ? 14 : 3)));
  return blocks;
}

const ReadingPosition* storedReading(LiveEditor& live) {
  return live.store->viewports().presentation().reading.find(live.thought.id());
}

QScrollBar& scrollOf(LiveEditor& live) {
  return *live.view()->verticalScrollBar();
}

qsizetype readingStart(LiveEditor& live, const QString& id) {
  return live.coordinator().range(id)->location;
}

TEST(ReadingPosition, AReopenedThoughtShowsTheSameLineAtTheSameDistance) {
  LiveEditor live(longThought());
  live.open();
  live.caretAt(readingStart(live, "B40") + 5);
  scrollOf(live).setValue(2345);
  live.library.delays.advance(150ms);
  const ReadingPosition* noted = storedReading(live);
  ASSERT_NE(noted, nullptr);
  EXPECT_EQ(noted->caret, (ReadingAnchor{"B40", 40, 5}));
  EXPECT_FALSE(noted->atTop);
  EXPECT_GE(noted->lineOffset, 0);

  // A new editor of the thought, and one after the library was reopened.
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "in a new editor");
    live.editor.reset();
    if (restart) {
      ASSERT_TRUE(await(live.store->saving().finishPendingSave()));
      live.store = &live.library.restart();
    }
    live.open();
    EXPECT_NEAR(scrollOf(live).value(), 2345, 1);
    EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{readingStart(live, "B40") + 5, 0}));
  }
}

TEST(ReadingPosition, ThirtyScrollStepsAreOneWrite) {
  LiveEditor live(longThought());
  live.open();
  // What opening left to save is saved first (a save notes the place too).
  live.library.delays.advance(1s);
  ASSERT_TRUE(await(live.store->saving().finishPendingSave()));
  const std::int64_t revision = live.store->saving().revision();
  int value = 100;
  for (int step = 0; step < 30; ++step) {
    value += 37;
    scrollOf(live).setValue(value);
    live.library.delays.advance(100ms);
    ASSERT_EQ(storedReading(live), nullptr) << "noted while scrolling, at step " << step;
  }
  EXPECT_EQ(live.store->saving().revision(), revision);
  live.library.delays.advance(50ms);
  ASSERT_NE(storedReading(live), nullptr);
  const std::int64_t afterOne = live.store->saving().revision();
  EXPECT_GT(afterOne, revision);
  // The place noted is where the scrolling stopped.
  live.editor.reset();
  live.open();
  EXPECT_NEAR(scrollOf(live).value(), value, 1);
  // Nothing moved since: nothing more is written.
  live.library.delays.advance(1s);
  EXPECT_EQ(live.store->saving().revision(), afterOne);
}

TEST(ReadingPosition, TheSaveSnapshotNotesOpenEditorsWithoutSchedulingASave) {
  LiveEditor live(longThought());
  live.open();
  live.library.delays.advance(1s);
  ASSERT_TRUE(await(live.store->saving().finishPendingSave()));
  scrollOf(live).setValue(1500);
  // As quitting does: every open editor notes its place at once.
  live.store->editors().captureReadingPositions();
  ASSERT_NE(storedReading(live), nullptr);
  EXPECT_FALSE(live.store->saving().scheduled());
  EXPECT_TRUE(live.store->saving().needsSave());
  // The wait that the scroll started finds nothing more to note.
  const std::int64_t revision = live.store->saving().revision();
  live.library.delays.advance(150ms);
  EXPECT_EQ(live.store->saving().revision(), revision);
}

TEST(ReadingPosition, NothingIsNotedWhileTheFindBarIsOpenOrTheLibraryReadOnly) {
  LiveEditor live(longThought());
  live.open();
  live.view()->showDocumentFind();
  scrollOf(live).setValue(900);
  live.library.delays.advance(1s);
  EXPECT_EQ(storedReading(live), nullptr);
  live.view()->closeDocumentFind(false, false);

  live.store->saving().hold();
  scrollOf(live).setValue(1200);
  live.library.delays.advance(1s);
  EXPECT_EQ(storedReading(live), nullptr);
  // A read-only library still puts the reader back.
  live.store->saving().release();
  live.store->rememberReadingPosition(ReadingPosition{ReadingAnchor{"B0", 0, 0}, ReadingAnchor{"B60", 60, 0}, 0, false},
                                      live.thought, false);
  live.store->saving().hold();
  live.editor.reset();
  live.open();
  EXPECT_NEAR(scrollOf(live).value(), live.view()->lineRect("B60")->top(), 1);
}

TEST(ReadingPosition, AThoughtReadAtTheTopOpensAtTheTopAfterBlocksCameAbove) {
  LiveEditor live(longThought());
  live.open();
  live.caretAt(readingStart(live, "B3"));
  scrollOf(live).setValue(0);
  live.library.delays.advance(150ms);
  ASSERT_NE(storedReading(live), nullptr);
  EXPECT_TRUE(storedReading(live)->atTop);

  std::vector<Block> blocks = live.stored();
  live.editor.reset();
  for (int n = 0; n < 20; ++n) blocks.insert(blocks.begin(), paragraph(QStringLiteral("new%1").arg(n), "Above"));
  Archive next = live.store->archive();
  replaceContent(next.collection, live.thought, blocks, live.library.clock.now());
  live.store->setArchive(next);
  live.open();
  EXPECT_EQ(scrollOf(live).value(), 0);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{readingStart(live, "B3"), 0}));
}

TEST(ReadingPosition, SwitchingWritingNotesTheFirstAndOpensTheSecondAtItsOwnPlace) {
  LiveEditor live(longThought());
  live.open();
  scrollOf(live).setValue(3000);
  // No pause: the switch itself notes the place.
  const ContentRef block = ContentRef::block("B75");
  live.editor->update(block, live.editor->options());
  drainEvents();
  ASSERT_NE(storedReading(live), nullptr);
  EXPECT_EQ(scrollOf(live).value(), 0);
  EXPECT_EQ(live.store->viewports().presentation().reading.find(block.id()), nullptr);

  live.editor->update(live.thought, live.editor->options());
  drainEvents();
  EXPECT_NEAR(scrollOf(live).value(), 3000, 1);
}

TEST(ReadingPosition, TheOutlineChangingTheWidthKeepsTheTopLineAndTheCaret) {
  LiveEditor live(longThought());
  live.open();
  live.caretAt(readingStart(live, "B60") + 3);
  scrollOf(live).setValue(3000);
  live.library.delays.advance(150ms);
  ASSERT_NE(storedReading(live), nullptr);
  const ReadingAnchor top = storedReading(live)->visible;
  const double below = storedReading(live)->lineOffset;

  toggleEditorOutline(*live.store);
  live.view()->setGeometry(0, 0, 560, 700);
  drainEvents();
  // The line that holds the top character is where it was against the top.
  const std::optional<QRectF> line = lineRectAt(
      *live.view()->document(), live.view()->editorText().documentPosition(location(live.coordinator(), top)));
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->top() + below, scrollOf(live).value(), 1);
  EXPECT_EQ(live.coordinator().selectedRange(), (TextRange{readingStart(live, "B60") + 3, 0}));
}

TEST(ReadingPosition, AnchorsResolveToAPlaceThatStillExists) {
  Block toggle = Block::make("T", BlockKind::toggle, "Toggle");
  Block hidden = Block::make("H", BlockKind::paragraph, "hidden", {}, false, 1);
  LiveEditor live({paragraph("A", "first"), paragraph("E", QStringLiteral("smile \U0001F600 end")), toggle, hidden,
                   paragraph("Z", "last")});
  live.open();
  Folding::setSectionCollapsed(live.coordinator(), "T", true);
  const BlockEditorCoordinator& editor = live.coordinator();
  const qsizetype e = readingStart(live, "E");
  struct Case {
    const char* name;
    ReadingAnchor anchor;
    qsizetype expected;
  };
  const Case cases[] = {
      {"inside its block", {"E", 1, 3}, e + 3},
      {"beyond its block's text: its end", {"E", 1, 500}, e + 12},
      {"inside an emoji: before it", {"E", 1, 7}, e + 6},
      {"a deleted block: the start of the block now at its index", {"gone", 1, 4}, e},
      {"an index beyond the list: the last block", {"gone", 99, 4}, readingStart(live, "Z")},
      {"hidden by a fold: the toggle that hides it", {"H", 3, 2}, readingStart(live, "T")},
  };
  for (const Case& c : cases) EXPECT_EQ(location(editor, c.anchor), c.expected) << c.name;

  EXPECT_EQ(readingAnchor(editor, e + 2), (ReadingAnchor{"E", 1, 2}));
  // The end of the text belongs to the last shown block.
  const qsizetype end = live.view()->editorText().length();
  EXPECT_EQ(readingAnchor(editor, end + 10), (ReadingAnchor{"Z", 4, 4}));
}

} // namespace
} // namespace velmora::testing
