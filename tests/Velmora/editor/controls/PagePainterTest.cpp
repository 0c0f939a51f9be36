// The page drawn by a real editor, offscreen: placeholders follow the caret,
// and markers, rules, backgrounds and dividers reach the viewport.
#include "ControlsFixture.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/controls/EditorControls.h"
#include "Velmora/editor/controls/PageDrawing.h"
#include "Velmora/editor/controls/PagePainter.h"
#include "Velmora/editor/document/WritingPalette.h"

#include "tests/support/SymbolInk.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

struct PageFixture : ControlsPage {
  using ControlsPage::ControlsPage;
  std::optional<QString> placeholderOf(const QString& id) const {
    for (const Block& block : live.coordinator().lastBlocks())
      if (block.id == id) return PagePainter::placeholder(*live.view(), block);
    return std::nullopt;
  }
};

// Any pixel in the rectangle (document coordinates) differs from the paper.
bool pagePainterInked(const PageFixture& page, const QRectF& documentRect) {
  const QImage image = page.grab();
  const QRect rect = documentRect.translated(-page.live.view()->scrollOffset()).toAlignedRect() & image.rect();
  const QRgb paper = image.pixel(image.width() - 2, image.height() - 2);
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixel(x, y) != paper) return true;
  return false;
}

TEST(PagePainter, ThePlaceholderFollowsTheCaretIntoAnEmptyBlock) {
  PageFixture page(
      {paragraph(u"A"_qs, u"Words"_qs), Block::make(u"B"_qs, BlockKind::bullet, {}), paragraph(u"C"_qs, {})});
  page.live.caretAt(6);
  EXPECT_EQ(page.placeholderOf(u"B"_qs), u"List item"_qs);
  EXPECT_EQ(page.placeholderOf(u"C"_qs), std::nullopt);
  page.live.caretAt(7);
  EXPECT_EQ(page.placeholderOf(u"B"_qs), std::nullopt);
  EXPECT_EQ(page.placeholderOf(u"C"_qs), u"Type / for blocks"_qs);
  // A selection shows none.
  page.live.coordinator().setSelectedRange({0, 7});
  EXPECT_EQ(page.placeholderOf(u"C"_qs), std::nullopt);
}

TEST(PagePainter, ASoleEmptyParagraphInvitesWriting) {
  PageFixture page({paragraph(u"A"_qs, {})});
  page.live.caretAt(0);
  EXPECT_EQ(page.placeholderOf(u"A"_qs), u"Write a thought, or type / for blocks…"_qs);
  // The grey text reaches the page.
  const QRectF line = *page.live.view()->lineRect(u"A"_qs);
  EXPECT_TRUE(pagePainterInked(page, QRectF(line.left(), line.top(), 100, line.height())));
}

TEST(PagePainter, MarkersRulesAndDividersReachThePage) {
  Block numbered = Block::make(u"N"_qs, BlockKind::numbered, u"Second"_qs);
  PageFixture page({Block::make(u"B"_qs, BlockKind::bullet, u"Point"_qs), numbered,
                    Block::make(u"Q"_qs, BlockKind::quote, u"Said once"_qs),
                    Block::make(u"D"_qs, BlockKind::divider, {}), paragraph(u"P"_qs, u"After"_qs)});
  BlockTextView& view = *page.live.view();
  const double left = view.writingLeft();
  for (const QString& id : {u"B"_qs, u"N"_qs}) {
    const QRectF line = *view.lineRect(id);
    // The marker sits in the indent, left of the text.
    EXPECT_TRUE(pagePainterInked(page, QRectF(left + 2, line.top(), 14, line.height()))) << id.toStdString();
  }
  const QRectF quote = *view.lineRect(u"Q"_qs);
  EXPECT_TRUE(pagePainterInked(page, QRectF(left + 2, quote.top(), 2, quote.height())));
  const QRectF divider = *view.lineRect(u"D"_qs);
  EXPECT_TRUE(pagePainterInked(page, QRectF(left + 200, divider.top() + 10, 2, 2)));
  // Nothing is drawn beside a plain paragraph.
  const QRectF plain = *view.lineRect(u"P"_qs);
  EXPECT_FALSE(pagePainterInked(page, QRectF(left - 20, plain.top(), 18, plain.height())));
}

// A callout's bulb is the catalogue's "lightbulb", in the markers' grey, in
// the indent before its text.
TEST(PagePainter, ACalloutShowsTheCataloguesLightBulb) {
  PageFixture page({Block::make(u"C"_qs, BlockKind::callout, u"Mind the step"_qs), paragraph(u"P"_qs, u"After"_qs)});
  BlockTextView& view = *page.live.view();
  const Block callout = Block::make(u"C"_qs, BlockKind::callout, u"Mind the step"_qs);
  const QRectF box =
      PageDrawing::calloutSymbol(callout, view.writingLeft(), *view.lineRect(u"C"_qs)).translated(-view.scrollOffset());
  const QColor grey = WritingPalette::resolve(EditorInk::of(EditorInk::Role::secondaryLabel), view.appearance());
  EXPECT_LT(symbolMismatch(*view.viewport(), box, QStringLiteral("lightbulb"), grey), 0.2);
}

// A paint visits only the blocks near its dirty area, yet draws there what
// a paint of the whole page draws: over a long page of every drawn kind
// (callouts, quotes of several lines, lists, dividers, empty blocks), bands
// of every height at every place come out the same pixels either way.
TEST(PagePainter, ADirtyAreaIsDrawnAsThePaintOfTheWholePageDrawsIt) {
  std::vector<Block> blocks;
  const BlockKind kinds[] = {BlockKind::callout, BlockKind::quote,     BlockKind::numbered, BlockKind::bullet,
                             BlockKind::divider, BlockKind::paragraph, BlockKind::numbered};
  for (int i = 0; i < 60; ++i) {
    const BlockKind kind = kinds[i % 7];
    const QString text = kind == BlockKind::divider || i % 11 == 0
                             ? QString()
                             : QStringLiteral("Line %1 with words that wrap over more than one line of the column, "
                                              "once and again and again")
                                   .arg(i);
    blocks.push_back(Block::make(QStringLiteral("B%1").arg(i), kind, text));
  }
  PageFixture page(blocks);
  const BlockTextView& view = *page.live.view();
  const double height = view.document()->size().height();
  const QSize size(static_cast<int>(view.document()->size().width()) + 1, static_cast<int>(height) + 1);
  const auto drawn = [&](const QRectF& dirty) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(dirty);
    PagePainter::paint(painter, view, dirty);
    return image;
  };
  const QRectF whole(0, 0, size.width(), size.height());
  for (double top = 0; top < height; top += 37) {
    for (const double tall : {3.0, 40.0, 300.0}) {
      const QRectF dirty(0, top, size.width(), tall);
      QImage expected(size, QImage::Format_ARGB32_Premultiplied);
      expected.fill(Qt::white);
      {
        QPainter painter(&expected);
        painter.setClipRect(dirty);
        PagePainter::paint(painter, view, whole);
      }
      ASSERT_EQ(drawn(dirty), expected) << "band at " << top << ", " << tall << " tall";
    }
  }
}

} // namespace
} // namespace velmora::testing
