// What the editor paints behind its text, checked on grabbed images of the
// real widget, and the block geometry it paints from: the selection only
// behind selected characters and as whole cells, the highlight of whole
// selected blocks, line rectangles, frames and media widths.
#include "BlockActionTestSupport.h"

#include "Velmora/editor/document/CodeFrame.h"
#include "Velmora/editor/document/DocumentGeometry.h"

#include "Velmora/editor/document/WritingPalette.h"
#include "core/history/EntryComputation.h"
#include <QAbstractTextDocumentLayout>

#include <QImage>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// The viewport as painted over white.
QImage shot(const LiveEditor& live) {
  QWidget* viewport = live.view()->viewport();
  QImage image(viewport->size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  viewport->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Document coordinates to the viewport's.
QPoint onScreen(const LiveEditor& live, QPointF point) {
  return (point - live.view()->scrollOffset()).toPoint();
}

int pixelsOf(const QImage& image, QRect area, QColor colour) {
  int count = 0;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.pixelColor(x, y).rgb() == colour.rgb()) ++count;
  return count;
}

QColor over(QColor background, QColor colour, double alpha) {
  const auto mix = [&](int b, int c) { return static_cast<int>(std::lround(b * (1 - alpha) + c * alpha)); };
  return QColor(mix(background.red(), colour.red()), mix(background.green(), colour.green()),
                mix(background.blue(), colour.blue()));
}

bool near(QColor a, QColor b, int tolerance = 2) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST(BlockPainting, ASelectionIsPaintedOnlyBehindSelectedCharacters) {
  LiveEditor live({paragraph("A", "Short line"), paragraph("B", "Another paragraph")});
  live.open();
  live.window->activateWindow();
  live.view()->setFocus();
  live.coordinator().setSelectedRange({2, 14});
  const QColor selection = live.view()->selectionColor();
  const QImage image = shot(live);

  const QRectF first = *live.view()->lineRect("A");
  const QRectF second = *live.view()->lineRect("B");
  // Behind the selected characters of both lines.
  EXPECT_GT(pixelsOf(image, QRect(onScreen(live, first.topLeft()), onScreen(live, first.bottomRight())), selection),
            20);
  EXPECT_GT(pixelsOf(image, QRect(onScreen(live, second.topLeft()), onScreen(live, second.bottomRight())), selection),
            10);
  // Nothing to the right of the first paragraph's last glyph, across the
  // rest of the writing column.
  const QRect beyond(onScreen(live, {first.right() + 1, first.top()}),
                     onScreen(live, {live.view()->writingLeft() + live.view()->writingWidth(), first.bottom()}));
  EXPECT_EQ(pixelsOf(image, beyond, selection), 0);
  // Nor between the lines.
  const QRect between(onScreen(live, {live.view()->writingLeft(), first.bottom() + 1}),
                      onScreen(live, {live.view()->writingLeft() + live.view()->writingWidth(), second.top() - 1}));
  EXPECT_EQ(pixelsOf(image, between, selection), 0);

  // A selection of nothing but the paragraph break paints nothing.
  const QTextDocument& document = *live.view()->document();
  EXPECT_TRUE(selectionRects(document, 10, 11, QRectF(0, 0, 2000, 2000)).empty());
}

TEST(BlockPainting, ASelectionAcrossATablePaintsEachTouchedCellWholeOnce) {
  LiveEditor live({paragraph("P", "before"),
                   Block::make("T", BlockKind::table, QString(), {}, false, 0, {{"a", "bb"}, {"ccc", ""}}),
                   paragraph("Z", "after")});
  live.open();
  live.view()->setFocus();
  const TextRange table = *live.coordinator().range("T");
  const DocumentEditorText& text = live.view()->editorText();
  const int start = text.documentPosition(2);
  const int end = text.documentPosition(table.end() + 3);
  const std::vector<QRectF> rects = selectionRects(*live.view()->document(), start, end, QRectF(0, 0, 5000, 5000));

  const std::vector<QRectF> cells = tableCellRects(*live.view()->document(), text.documentPosition(table.location));
  ASSERT_EQ(cells.size(), 4u);
  for (const QRectF& cell : cells) EXPECT_EQ(std::ranges::count(rects, cell), 1) << "each cell once, whole";
  // The cells of a row are equally high, side by side.
  EXPECT_EQ(cells[0].top(), cells[1].top());
  EXPECT_EQ(cells[0].height(), cells[1].height());
  EXPECT_LE(cells[0].right(), cells[1].left() + 1);
  EXPECT_LE(cells[0].bottom(), cells[2].top() + 1);

  // Painted: an empty cell is filled with the selection colour.
  live.coordinator().setSelectedRange({2, table.end() + 1});
  const QImage image = shot(live);
  const QRectF empty = cells[3];
  EXPECT_GT(pixelsOf(image,
                     QRect(onScreen(live, empty.topLeft()), onScreen(live, empty.bottomRight())).adjusted(2, 2, -2, -2),
                     live.view()->selectionColor()),
            static_cast<int>(empty.width() * empty.height() / 2));
}

TEST(BlockPainting, WholeSelectedBlocksAreHighlightedRoundedAtTheirAlpha) {
  LiveEditor live({paragraph("A", "first"), paragraph("B", "second"), paragraph("C", "third")});
  live.open();
  live.window->activateWindow();
  live.view()->setFocus();
  const int caretWidth = live.view()->cursorWidth();
  live.coordinator().selectWritingBlocks({"A", "B"});
  EXPECT_EQ(live.view()->cursorWidth(), 0) << "the caret hides";

  const QRectF highlight = *live.view()->blockSelectionRect("A");
  EXPECT_EQ(highlight.left(), live.view()->writingLeft() - 8);
  EXPECT_EQ(highlight.width(), live.view()->writingWidth() + 16);
  const QImage image = shot(live);
  const QPoint topLeft = onScreen(live, highlight.topLeft());
  const QColor expected = over(Qt::white, live.view()->blockHighlightColor(), 0.22);
  // Left of the text column nothing else is painted: the fill shows pure.
  EXPECT_TRUE(near(image.pixelColor(topLeft + QPoint(3, static_cast<int>(highlight.height() / 2))), expected))
      << image.pixelColor(topLeft + QPoint(3, static_cast<int>(highlight.height() / 2))).name().toStdString();
  // The corner is rounded (radius 4): its very corner stays white.
  EXPECT_EQ(image.pixelColor(topLeft).rgb(), QColor(Qt::white).rgb());
  EXPECT_TRUE(near(image.pixelColor(topLeft + QPoint(4, 4)), expected));
  // No text selection colour while blocks are selected.
  EXPECT_EQ(pixelsOf(image, image.rect(), live.view()->selectionColor()), 0);
  // C is not highlighted.
  const QRectF third = *live.view()->blockSelectionRect("C");
  EXPECT_EQ(image.pixelColor(onScreen(live, third.topLeft()) + QPoint(3, 5)).rgb(), QColor(Qt::white).rgb());

  // Selecting a third block keeps the caret hidden; ordinary text brings it back.
  live.coordinator().selectWritingBlocks({"A", "B", "C"});
  EXPECT_EQ(live.view()->cursorWidth(), 0);
  live.caretAt(1);
  EXPECT_FALSE(live.view()->structuralSelectionIDs());
  EXPECT_EQ(live.view()->cursorWidth(), caretWidth);

  // Without the keyboard the highlight takes the unemphasised colour.
  live.coordinator().selectWritingBlocks({"A"});
  live.view()->clearFocus();
  const QImage unfocused = shot(live);
  EXPECT_TRUE(near(unfocused.pixelColor(topLeft + QPoint(3, static_cast<int>(highlight.height() / 2))),
                   over(Qt::white, QColor(220, 220, 220), 0.22)));
}

TEST(BlockPainting, WhileComposingTheSelectionIsThePlatformsOwn) {
  LiveEditor live({paragraph("A", "text")});
  live.open();
  EXPECT_EQ(live.view()->palette().brush(QPalette::Active, QPalette::Highlight).style(), Qt::NoBrush);
  live.caretAt(2);
  sendPreedit(live.view(), "ka");
  EXPECT_NE(live.view()->palette().brush(QPalette::Active, QPalette::Highlight).style(), Qt::NoBrush);
  sendCommit(live.view(), "か");
  EXPECT_EQ(live.view()->palette().brush(QPalette::Active, QPalette::Highlight).style(), Qt::NoBrush);
}

TEST(BlockPainting, LineRectanglesLeaveOutTheSpacingBetweenLines) {
  // Wraps onto several lines in a narrow column.
  const QString words = QStringLiteral("word ").repeated(60);
  LiveEditor live({paragraph("A", words), Block::make("H", BlockKind::heading1, QString())});
  live.open();
  const QTextDocument& document = *live.view()->document();
  const QTextBlock first = document.firstBlock();
  ASSERT_GE(first.layout()->lineCount(), 2);
  const QRectF line0 = *lineRectAt(document, first.position());
  const QRectF line1 = *lineRectAt(document, first.position() + first.layout()->lineAt(1).textStart());
  // Paragraphs add 5 points between lines; the line's rectangle keeps to
  // its text.
  EXPECT_NEAR(line1.top() - line0.bottom(), 5, 0.5);
  EXPECT_EQ(*live.view()->lineRect("A"), line0);

  // No paragraph: none. The empty last heading: the line it types on,
  // below its 16 points of spacing.
  EXPECT_FALSE(live.view()->lineRect("missing"));
  const QRectF heading = *live.view()->lineRect("H");
  const QRectF last = document.documentLayout()->blockBoundingRect(document.lastBlock());
  const QRectF before = document.documentLayout()->blockBoundingRect(document.lastBlock().previous());
  EXPECT_EQ(heading.top(), last.top());
  EXPECT_GE(heading.top() - before.bottom(), 16);
  EXPECT_GE(heading.height(), 1);
  EXPECT_LE(heading.height(), last.height());
}

TEST(BlockPainting, FramesReachTheLastLineAndFollowTheWidth) {
  const QString words = QStringLiteral("word ").repeated(40);
  LiveEditor live({paragraph("A", words), paragraph("E", ""), paragraph("B", "b")});
  live.open();
  BlockTextView& view = *live.view();
  const QRectF wide = *view.blockFrame("A");
  const QTextBlock first = view.document()->firstBlock();
  const QRectF lastLine = *lastLineRect(*view.document(), first);
  EXPECT_EQ(wide.left(), 0);
  EXPECT_EQ(wide.width(), view.viewport()->width());
  EXPECT_EQ(wide.bottom(), lastLine.bottom());
  EXPECT_GE(view.blockFrame("E")->height(), 22) << "an empty paragraph";

  // The point look-up goes through the frames.
  EXPECT_EQ(view.blockAt({10, wide.center().y()}), "A");
  EXPECT_EQ(view.blockAt({10, view.blockFrame("B")->top() + 1}), "B");
  EXPECT_FALSE(view.blockAt({10, wide.top() - 1}));

  // Narrower: the first look-up after the change gives the new frame.
  view.resize(500, 700);
  const QRectF narrow = *view.blockFrame("A");
  EXPECT_GT(narrow.height(), wide.height());
  EXPECT_EQ(narrow.width(), view.viewport()->width());
  EXPECT_EQ(view.blockAt({10, narrow.bottom() - 1}), "A");
}

TEST(BlockPainting, CodeAndCalloutHighlightsReachTheirFrames) {
  Block code = Block::make("K", BlockKind::code, QStringLiteral("let a = 1\nlet b = 2"));
  LiveEditor live({paragraph("A", "a"), code, Block::make("C", BlockKind::callout, "note"), paragraph("Z", "z")});
  live.open();
  BlockTextView& view = *live.view();
  const QRectF codeBody = *view.codeBlockRect("K");
  const QRectF codeHighlight = *view.blockSelectionRect("K");
  EXPECT_TRUE(codeHighlight.contains(codeBody));
  EXPECT_EQ(codeHighlight.bottom(), std::max(codeBody.bottom(), view.blockFrame("K")->bottom()));
  const QRectF callout = *view.blockSelectionRect("C");
  EXPECT_EQ(callout.top(), view.blockFrame("C")->top() - 8);
  EXPECT_EQ(callout.bottom(), view.blockFrame("C")->bottom() + 8);
}

TEST(BlockPainting, CodeSitsOnARoundedBackgroundWithRoomForItsHeader) {
  Block code = Block::make("K", BlockKind::code, QStringLiteral("let a = 1\nlet b = 2"));
  LiveEditor live({paragraph("A", "a"), code, paragraph("Z", "z")});
  live.open();
  BlockTextView& view = *live.view();
  const QRectF background = *view.codeBlockRect("K");
  // The text starts below the header's strip and 16 points in; the next
  // block starts 16 below the background.
  const QRectF firstLine = *view.lineRect("K");
  EXPECT_EQ(firstLine.top(), background.top() + 38);
  EXPECT_GE(firstLine.left(), background.left() + 16);
  EXPECT_GE(view.lineRect("Z")->top(), background.bottom() + 16);
  EXPECT_EQ(background.left(), view.writingLeft());
  EXPECT_EQ(background.width(), view.writingWidth());

  const QImage image = shot(live);
  QColor label = WritingPalette::resolve(EditorInk::of(EditorInk::Role::label), view.appearance());
  const QColor fill = over(Qt::white, label, 0.045 * label.alphaF());
  EXPECT_TRUE(near(image.pixelColor(onScreen(live, background.topLeft() + QPointF(40, 12))), fill));
  EXPECT_TRUE(near(image.pixelColor(onScreen(live, background.bottomRight() - QPointF(40, 4))), fill));
  EXPECT_TRUE(near(image.pixelColor(onScreen(live, background.topLeft() - QPointF(4, -12))), Qt::white));
  EXPECT_TRUE(near(image.pixelColor(onScreen(live, background.bottomLeft() + QPointF(40, 4))), Qt::white));
  // Rounded: the very corner stays clear.
  EXPECT_TRUE(near(image.pixelColor(onScreen(live, background.topLeft() + QPointF(0.5, 0.5))), Qt::white, 8));
}

// A code block opening the writing keeps its whole frame on the page, its
// rounded top and header strip below the page's top inset, also when the
// first paragraph turns into code after it was laid out, and back to text
// the paragraph returns to the inset; a callout's background does too.
TEST(BlockPainting, ACodeBlockOrCalloutOpeningTheWritingKeepsItsWholeFrame) {
  const Block code = Block::make("K", BlockKind::code, QStringLiteral("let a = 1"));
  LiveEditor live({code, paragraph("Z", "z")});
  live.open();
  BlockTextView& view = *live.view();
  const double inset = view.pageGeometry().verticalInset;
  const QRectF background = *view.codeBlockRect("K");
  EXPECT_GE(background.top(), inset + CodeFrame::kTopMargin) << "the frame starts below the page's top inset";
  EXPECT_EQ(view.lineRect("K")->top(), background.top() + CodeFrame::kHeaderHeight);
  const QImage image = shot(live);
  QColor label = WritingPalette::resolve(EditorInk::of(EditorInk::Role::label), view.appearance());
  const QColor fill = over(Qt::white, label, 0.045 * label.alphaF());
  EXPECT_TRUE(near(image.pixelColor(onScreen(live, background.topLeft() + QPointF(40, 1))), fill))
      << "the frame's top edge is painted";
  EXPECT_TRUE(near(image.pixelColor(onScreen(live, background.topLeft() + QPointF(40, -2))), Qt::white))
      << "above the frame is the page";

  LiveEditor turning({paragraph("P", "let b = 2"), paragraph("Z", "z")});
  turning.open();
  BlockTextView& turned = *turning.view();
  const double asText = turned.lineRect("P")->top();
  const auto turnInto = [&](BlockKind kind) {
    Block block = *turning.store->archive().collection.blocks.find("P");
    block.kind = kind;
    AppStore& store = *turning.store;
    Archive next = store.archive();
    next.collection.blocks.set(block.id, block);
    store.transactions().commit(next, historyEntryBetween(store.archive().collection, next.collection,
                                                          QStringLiteral("Edit"), std::nullopt, store.clock().now()));
    turning.settle();
  };
  turnInto(BlockKind::code);
  const QRectF turnedBackground = *turned.codeBlockRect("P");
  EXPECT_GE(turnedBackground.top(), turned.pageGeometry().verticalInset + CodeFrame::kTopMargin);
  EXPECT_EQ(turned.lineRect("P")->top(), turnedBackground.top() + CodeFrame::kHeaderHeight);
  turnInto(BlockKind::callout);
  EXPECT_GE(turned.blockSelectionRect("P")->top(), turned.pageGeometry().verticalInset - 8)
      << "a callout's background stays on the page";
  EXPECT_GE(turned.blockSelectionRect("P")->top(), 0);
  turnInto(BlockKind::paragraph);
  EXPECT_EQ(turned.lineRect("P")->top(), asText) << "text again starts at the inset";
}

// The block after a table keeps its space above: a code block's background
// stands clear of the table's last row, a paragraph 32 below it, also when
// the block turns into code after the table was laid out.
TEST(BlockPainting, TheBlockAfterATableKeepsItsSpaceAbove) {
  const Block table = Block::make("T", BlockKind::table, "", {}, false, 0, {{"Name", "Place"}, {"Ann", "Harbour"}});
  const Block code = Block::make("K", BlockKind::code, QStringLiteral("let a = 1"));
  // The table's last row ends 10 below its last line (the cell's padding).
  const auto rowBottom = [](BlockTextView& view) { return view.blockFrame("T")->bottom() + 10; };

  LiveEditor withCode({paragraph("A", "a"), table, code, paragraph("Z", "z")});
  withCode.open();
  const QRectF background = *withCode.view()->codeBlockRect("K");
  EXPECT_GE(background.top(), rowBottom(*withCode.view()) + 4) << "the code block stands clear of the table";
  EXPECT_EQ(withCode.view()->lineRect("K")->top(), background.top() + 38) << "its header strip keeps its room";

  LiveEditor withParagraph({paragraph("A", "a"), table, paragraph("P", "after"), paragraph("Z", "z")});
  withParagraph.open();
  BlockTextView& view = *withParagraph.view();
  EXPECT_GE(view.lineRect("P")->top(), rowBottom(view) + 30) << "a paragraph's space after a table";

  // The paragraph becomes code where it stands, changed elsewhere.
  Block turned = code;
  turned.id = "P";
  AppStore& store = *withParagraph.store;
  Archive next = store.archive();
  next.collection.blocks.set(turned.id, turned);
  store.transactions().commit(next, historyEntryBetween(store.archive().collection, next.collection,
                                                        QStringLiteral("Edit"), std::nullopt, store.clock().now()));
  withParagraph.settle();
  const QRectF turnedBackground = *view.codeBlockRect("P");
  EXPECT_GE(turnedBackground.top(), rowBottom(view) + 4);
  EXPECT_EQ(view.lineRect("P")->top(), turnedBackground.top() + 38);
}

TEST(BlockPainting, EmbeddedCellsFitTheWritingWidthLessTheirIndent) {
  Block image = Block::make("I", BlockKind::image, QString());
  Block deep = Block::make("J", BlockKind::image, QString(), {}, false, 10);
  Block equation = Block::make("Q", BlockKind::equation, QString());
  LiveEditor live({image, deep, equation, paragraph("Z", "")});
  live.open();
  const auto widthOf = [&](const QString& id) {
    const TextRange range = *live.coordinator().range(id);
    const EditorAttributes at = live.view()->editorText().attributes(range.location);
    return EditorValueReading::value<EditorObject>(at.find(EditorKey::attachment)).value_or(EditorObject{}).maxWidth;
  };
  EXPECT_GT(widthOf("Q"), 290);
  // 396 points of page leave a 300-point writing column.
  live.view()->resize(396 + (live.view()->width() - live.view()->viewport()->width()), 700);
  ASSERT_EQ(live.view()->pageGeometry().writingWidth, 300);
  EXPECT_EQ(widthOf("I"), 290);
  EXPECT_EQ(widthOf("J"), 100);
  EXPECT_EQ(widthOf("Q"), 290) << "every embedded cell is refitted, equations too";
  // No change of the writing came of it.
  live.settle();
  EXPECT_EQ(live.steps(), 0u);
}

// The paragraphs without lines once the layout has finished.
int unlaidBlocks(QTextDocument& document) {
  document.documentLayout()->documentSize();
  int count = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    count += block.layout()->lineCount() == 0;
  return count;
}

TEST(BlockPainting, RefittingMediaCellsLeavesNoBlockUnlaidOut) {
  // Long enough for Qt to lay out lazily beyond the viewport.
  std::vector<Block> blocks;
  for (int i = 0; i < 600; ++i) {
    const QString id = QStringLiteral("B%1").arg(i);
    blocks.push_back(i % 25 == 7 ? Block::make(id, BlockKind::image, QString())
                                 : paragraph(id, QStringLiteral("Paragraph %1 with a few words to wrap.").arg(i)));
  }
  LiveEditor live(blocks);
  live.open();
  QTextDocument& document = *live.view()->document();
  EXPECT_EQ(unlaidBlocks(document), 0);
  for (const int width : {700, 600, 1000, 650, 900}) {
    live.view()->resize(width, 700);
    drainEvents();
    EXPECT_EQ(unlaidBlocks(document), 0) << width;
    EXPECT_TRUE(live.view()->blockFrame(blocks.back().id)) << width;
  }
}

TEST(BlockPainting, AnEditRightAfterANewWidthLeavesNoBlockUnlaidOut) {
  // Qt lays a new width out a part at a time; a change before it finished
  // left every paragraph after the change without lines.
  std::vector<Block> blocks;
  for (int i = 0; i < 600; ++i)
    blocks.push_back(
        paragraph(QStringLiteral("B%1").arg(i), QStringLiteral("Paragraph %1 with a few words to wrap.").arg(i)));
  LiveEditor live(blocks);
  live.open();
  QTextDocument& document = *live.view()->document();
  live.caretAt(3);
  for (const int width : {700, 600, 1000}) {
    live.view()->resize(width, 700);
    keyClicks(live.view(), "x");
    EXPECT_EQ(unlaidBlocks(document), 0) << width;
    // The last paragraph is found where it lies.
    const QRectF last = *live.view()->blockFrame(blocks.back().id);
    EXPECT_EQ(live.view()->blockAt(last.center()), blocks.back().id) << width;
    drainEvents();
  }
}

} // namespace
} // namespace velmora::testing
