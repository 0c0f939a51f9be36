// The editor's table layout pass with the real widths: tables wider than the
// writing column overflow it and the page scrolls sideways, paragraphs keep
// wrapping, a vertical wheel brings the page back once no table shows, a
// pass with nothing new changes nothing, and a dragged table shows the
// drag's widths.
#include "tests/Velmora/editor/LiveEditorTestSupport.h"

#include "Velmora/blocks/TableWidths.h"
#include "Velmora/editor/TableCommands.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

Block tableWith(const QString& id, std::vector<std::vector<QString>> cells, std::vector<double> points = {}) {
  Block table = Block::make(id, BlockKind::table, QString(), {}, false, 0, std::move(cells));
  if (!points.empty()) {
    SimpleTableStyle style;
    style.setPointWidths(std::move(points));
    table.tablePresentation = style;
  }
  return table;
}

// The column widths the document's table of block `id` is laid out with.
std::vector<double> laidOutWidths(const LiveEditor& live, const QString& id) {
  QTextDocument* document = live.view()->document();
  for (QTextFrame* frame : document->rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    if (document->findBlock(table->firstPosition())
            .blockFormat()
            .stringProperty(static_cast<int>(EditorKey::blockID)) != id)
      continue;
    std::vector<double> widths;
    for (const QTextLength& length : table->format().columnWidthConstraints()) widths.push_back(length.rawValue());
    return widths;
  }
  return {};
}

class TableLayoutPass : public ::testing::Test {
protected:
  void show(std::vector<Block> blocks) {
    live = std::make_unique<LiveEditor>(std::move(blocks));
    live->open();
    live->coordinator().setTypographyNeighbours(&widths);
    QObject::connect(live->view(), &BlockTextView::tableLayoutChanged, live->view(), [this] { ++changes; });
    live->view()->resize(901, 700);
    drainEvents();
  }
  std::unique_ptr<LiveEditor> live;
  TableWidths widths;
  int changes = 0;
};

TEST_F(TableLayoutPass, WideTableOverflowsWhileParagraphsKeepWrapping) {
  const QString longLine = QString(u"words that wrap "_qs).repeated(30);
  show({paragraph(u"P"_qs, longLine), tableWith(u"T"_qs, {{u"a"_qs, u"b"_qs}}, {400, 500}),
        paragraph(u"Z"_qs, longLine)});
  BlockTextView& view = *live->view();
  EXPECT_DOUBLE_EQ(view.updateTableLayout(700), 912);
  const double writing = view.writingWidth();
  EXPECT_EQ(view.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(laidOutWidths(*live, u"T"_qs), (std::vector<double>{400, 500}));
  QAbstractTextDocumentLayout* layout = view.document()->documentLayout();
  for (const QString& id : {u"P"_qs, u"Z"_qs}) {
    const QTextBlock block =
        view.document()->findBlock(view.editorText().documentPosition(live->coordinator().range(id)->location));
    EXPECT_LE(layout->blockBoundingRect(block).right(), view.writingLeft() + writing + 1) << id.toStdString();
  }
}

// A turn of the wheel over the page, in eighths of a degree each way.
void turnWheel(BlockTextView& view, QPoint angle) {
  const QPointF at(200, 200);
  QWheelEvent turn(at, view.viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &turn);
}

TEST_F(TableLayoutPass, AVerticalWheelBringsThePageBackOnceNoTableShows) {
  std::vector<Block> blocks = {tableWith(u"T"_qs, {{u"a"_qs, u"b"_qs}}, {400, 500})};
  for (int i = 0; i < 40; ++i)
    blocks.push_back(paragraph(QStringLiteral("P%1").arg(i), QString(u"words that wrap "_qs).repeated(20)));
  show(std::move(blocks));
  BlockTextView& view = *live->view();
  QScrollBar* sideways = view.horizontalScrollBar();
  QScrollBar* vertical = view.verticalScrollBar();
  ASSERT_GT(sideways->maximum(), 0);
  const QRectF table = *view.blockFrame(u"T"_qs);
  ASSERT_GT(vertical->maximum(), table.bottom() + 200);
  sideways->setValue(sideways->maximum());

  // The table still in view: the page stays pushed sideways.
  turnWheel(view, {0, -120});
  ASSERT_GT(vertical->value(), 0);
  ASSERT_LT(vertical->value(), table.bottom());
  EXPECT_EQ(sideways->value(), sideways->maximum());

  // Past the table, a mostly sideways turn leaves the page where it is...
  vertical->setValue(static_cast<int>(table.bottom()) + 40);
  turnWheel(view, {-120, 20});
  EXPECT_EQ(sideways->value(), sideways->maximum());
  // ...and a vertical one brings it back to its left edge.
  turnWheel(view, {0, -120});
  EXPECT_EQ(sideways->value(), 0);
  EXPECT_GT(vertical->value(), static_cast<int>(table.bottom()) + 40);
}

TEST_F(TableLayoutPass, NarrowTablesStretchToTheWritingAndScrollNothing) {
  show({tableWith(u"T"_qs, {{u"a"_qs, u"b"_qs}})});
  const std::vector<double> laid = laidOutWidths(*live, u"T"_qs);
  ASSERT_EQ(laid.size(), 2u);
  EXPECT_NEAR(laid[0] + laid[1], TableWidths::available(live->view()->writingWidth()), 1e-6);
  EXPECT_EQ(live->view()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(TableLayoutPass, PassWithNothingNewChangesNothing) {
  show({tableWith(u"T"_qs, {{u"a"_qs, u"b"_qs}})});
  const int before = changes;
  const int computed = widths.computed();
  live->view()->updateTableLayout(live->view()->writingWidth());
  live->view()->updateTableLayout(live->view()->writingWidth());
  EXPECT_EQ(changes, before);
  EXPECT_EQ(widths.computed(), computed);
}

TEST_F(TableLayoutPass, TypingInACellWidensItsColumn) {
  show({paragraph(u"A"_qs, u"before"_qs), tableWith(u"T"_qs, {{u"a"_qs, u"b"_qs}, {u"c"_qs, u"d"_qs}}, {}),
        paragraph(u"Z"_qs, u""_qs)});
  live->view()->resize(300, 700);
  drainEvents();
  const std::vector<double> before = laidOutWidths(*live, u"T"_qs);
  // Typing in a paragraph first (the pass leaves the tables alone then)
  // keeps nothing from the cell's typing after it.
  live->caretAt(3);
  keyClicks(live->view(), u"typed"_qs);
  live->settle();
  EXPECT_EQ(laidOutWidths(*live, u"T"_qs), before);
  TableCommands::selectTableCell(live->coordinator(), u"T"_qs, 1, 0);
  keyClicks(live->view(), u"a much longer cell"_qs);
  live->settle();
  const std::vector<double> after = laidOutWidths(*live, u"T"_qs);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_GT(after[0], before[0]);
}

TEST_F(TableLayoutPass, DraggedTableShowsThePreviewOthersKeepTheirs) {
  show({tableWith(u"T"_qs, {{u"a"_qs, u"b"_qs}}, {200, 300}), paragraph(u"P"_qs, u"between"_qs),
        tableWith(u"U"_qs, {{u"c"_qs, u"d"_qs}}, {150, 250})});
  widths.setPreview(std::pair<QString, std::vector<double>>{u"T"_qs, {260, 300}});
  live->view()->updateTableLayout(live->view()->writingWidth());
  EXPECT_EQ(laidOutWidths(*live, u"T"_qs), (std::vector<double>{260, 300}));
  EXPECT_EQ(laidOutWidths(*live, u"U"_qs), (std::vector<double>{150, 250}));
  widths.setPreview(std::nullopt);
  live->view()->updateTableLayout(live->view()->writingWidth());
  EXPECT_EQ(laidOutWidths(*live, u"T"_qs), (std::vector<double>{200, 300}));
  // Nothing of it reached the library.
  EXPECT_EQ(live->steps(), 0u);
}

// A table taken away is forgotten: brought back (an undo), it is measured
// afresh and lays out as before, while the table that stayed is not
// measured again.
TEST_F(TableLayoutPass, TablesNoLongerShownAreForgotten) {
  show({tableWith(u"T"_qs, {{u"a"_qs, u"b"_qs}}), tableWith(u"U"_qs, {{u"c"_qs}})});
  const std::vector<Block> both = live->coordinator().lastBlocks();
  const std::vector<double> shownT = laidOutWidths(*live, u"T"_qs);
  const std::vector<double> shownU = laidOutWidths(*live, u"U"_qs);
  ASSERT_FALSE(shownU.empty());
  const auto layOut = [&](const std::vector<Block>& blocks) {
    live->coordinator().render(blocks, true);
    live->view()->updateTableLayout(live->view()->writingWidth());
  };

  const int measured = widths.computed();
  layOut({both.front()});
  EXPECT_EQ(widths.computed(), measured) << "the table still shown is taken from what was kept";
  EXPECT_EQ(laidOutWidths(*live, u"T"_qs), shownT);
  EXPECT_TRUE(laidOutWidths(*live, u"U"_qs).empty());

  layOut(both);
  EXPECT_EQ(widths.computed(), measured + 1) << "only the table brought back is measured";
  EXPECT_EQ(laidOutWidths(*live, u"T"_qs), shownT);
  EXPECT_EQ(laidOutWidths(*live, u"U"_qs), shownU);
}

} // namespace
} // namespace velmora::testing
