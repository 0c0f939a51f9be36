/*
 * Paints in two passes over the blocks near the dirty area: callout backgrounds first, then
 * markers, rules, bulbs, dividers and the placeholder, and at the end the line of a block drag.
 * Block order and selection come from the coordinator, line positions from the view, and sizes and
 * offsets from PageDrawing. The same placeholder rule and origin that painting uses are open to
 * other callers, so what they learn agrees with what is drawn. Without a coordinator nothing is
 * painted.
 */
#include "Velmora/editor/controls/PagePainter.h"

#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/editor/clipboard/BlockDrops.h"
#include "Velmora/editor/controls/PageDrawing.h"
#include "Velmora/editor/document/BlockTypography.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/document/WritingPalette.h"

#include "core/model/WritingStructure.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace velmora::PagePainter {

namespace {

// How far past its frame a block may draw.
constexpr double kReach = 16;

// A monospaced family is passed on as a style hint, not as a font name, so the platform chooses
// the actual face.
QFont pagePainterFont(const EditorFont& editorFont) {
  QFont font;
  font.setPixelSize(editorFont.pixelSize);
  font.setWeight(static_cast<QFont::Weight>(editorFont.weight));
  font.setItalic(editorFont.italic);
  if (editorFont.family == EditorFont::Family::monospaced) font.setStyleHint(QFont::Monospace);
  return font;
}

QFont pagePainterMarkerFont() {
  QFont font;
  font.setPixelSize(PageDrawing::kMarkerPixelSize);
  return font;
}

// The bottom of the block's last line, when its text has any.
std::optional<double> pagePainterLastBottom(const BlockTextView& view, const QString& blockID) {
  // The range's end is exclusive, so the last character stands at end() - 1: a range from 10 to 15
  // looks up 14. An empty range has no such character and is turned away before the subtraction.
  const std::optional<TextRange> range = view.owner()->range(blockID);
  if (!range || range->length == 0) return std::nullopt;
  const QTextDocument& doc = *view.document();
  const int last = view.editorText().documentPosition(range->end() - 1);
  const std::optional<QRectF> line = lastLineRect(doc, doc.findBlock(last));
  if (!line) return std::nullopt;
  return line->bottom();
}

// The top of a marker whose baseline meets the block's first line's.
double pagePainterMarkerTop(const BlockTextView& view, const Block& block, const QRectF& line) {
  const QFontMetricsF marker(pagePainterMarkerFont());
  // The ascent of the kind's font is the fallback for a block without characters or without laid
  // out lines. Otherwise the first line's real ascent replaces it, which also follows taller text
  // in that line. With a line top of 100, an ascent of 18 and a marker ascent of 14, the marker's
  // top is 104 and its baseline 118.
  double baseline = QFontMetricsF(pagePainterFont(BlockTypography::font(block.kind))).ascent();
  if (const std::optional<TextRange> range = view.owner()->range(block.id); range && range->length > 0) {
    const QTextBlock text = view.document()->findBlock(view.editorText().documentPosition(range->location));
    if (const QTextLayout* layout = text.layout(); layout && layout->lineCount() > 0)
      baseline = layout->lineAt(0).ascent();
  }
  return line.top() + baseline - marker.ascent();
}

} // namespace

std::optional<QString> placeholder(const BlockTextView& view, const Block& block) {
  const BlockEditorCoordinator* owner = view.owner();
  if (!owner) return std::nullopt;
  if (!block.text.isEmpty()) return std::nullopt; // the cheap test first: most blocks have text
  PageDrawing::PlaceholderContext context;
  const TextRange selection = owner->selectedRange();
  context.caretOnly = !view.hasMarkedText() && selection.length == 0;
  context.atCaret = owner->currentID() == block.id;
  // The paragraph's text is fetched for the caret's block alone; in the other cases
  // PageDrawing::placeholder() returns before it looks at the paragraph.
  if (context.caretOnly && context.atCaret) {
    const EditorText& text = view.editorText();
    // The clamp keeps a selection that starts beyond the text's end from asking for a paragraph
    // that is not there.
    const qsizetype at = std::min(selection.location, text.length());
    context.caretParagraph = text.text(text.paragraphRange(at));
  }
  context.taskEditing = owner->taskEditing;
  // Counted over the full list, not the projected one, so a toggle whose children are folded away
  // is not taken for the sole block.
  context.soleBlock = owner->lastBlocks().size() == 1;
  return PageDrawing::placeholder(block, context);
}

QPointF placeholderOrigin(const BlockTextView& view, const Block& block, const QRectF& firstLine) {
  // Code takes its left edge from its laid out line. A task's wording starts at the column's edge
  // whatever the block's indent, and the other kinds add the indent of their paragraph style.
  if (block.kind == BlockKind::code) return {firstLine.left(), firstLine.top()};
  if (view.owner() && view.owner()->taskEditing) return {view.writingLeft(), firstLine.top()};
  const EditorParagraphStyle style = BlockTypography::paragraphStyle(block, false);
  return {view.writingLeft() + style.firstLineHeadIndent, firstLine.top()};
}

void paint(QPainter& painter, const BlockTextView& view, const QRectF& dirty) {
  const BlockEditorCoordinator* owner = view.owner();
  if (!owner) return;
  // Only blocks near the dirty area draw into it: what a block draws stands
  // on its lines (a callout's background reaches 8 points past them).
  const std::vector<Block>& shown = owner->projectedBlocks();
  // The range is widened by kReach both ways, because a block whose lines end just outside the
  // dirty area may still draw into it. The indices are half open, so equal ones give an empty
  // span.
  const auto [first, last] = view.blocksAcross(shown, dirty.top() - kReach, dirty.bottom() + kReach);
  const std::span<const Block> blocks = std::span<const Block>(shown).subspan(first, last - first);
  const EditorAppearance& appearance = view.appearance();
  const double origin = view.writingLeft();
  const double width = view.writingWidth();
  const QColor secondary = WritingPalette::resolve(EditorInk::of(EditorInk::Role::secondaryLabel), appearance);
  const QColor separator = WritingPalette::resolve(EditorInk::of(EditorInk::Role::separator), appearance);
  const QColor calloutFill = WritingPalette::resolve(EditorInk::of(EditorInk::Role::label, 0.065), appearance);

  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Callout backgrounds first: the markers and the text go over them.
  for (const Block& block : blocks) {
    if (block.kind != BlockKind::callout) continue;
    const std::optional<QRectF> line = view.lineRect(block.id);
    if (!line) continue;
    const double height = PageDrawing::blockHeight(*line, pagePainterLastBottom(view, block.id));
    const QRectF background = PageDrawing::calloutBackground(block, origin, width, *line, height);
    // The widened range lets in blocks that miss the dirty area, so the finished rectangle is
    // tested once more.
    if (!background.intersects(dirty)) continue;
    QPainterPath path;
    path.addRoundedRect(background, 8, 8);
    painter.fillPath(path, calloutFill);
  }

  // Numbers count every block before them: worked out once a numbered
  // block is drawn.
  std::optional<QHash<QString, int>> ordinals;
  // Counts over the full list, because numbering over the projected one could miss items inside
  // folded toggles. The result is kept for the rest of this paint, and a page without numbered
  // blocks never pays for it.
  const auto ordinalsOfTheList = [&]() -> const QHash<QString, int>& {
    if (!ordinals) ordinals = WritingStructure::orderedListOrdinals(owner->lastBlocks());
    return *ordinals;
  };
  const QFont markerFont = pagePainterMarkerFont();
  const TextRange selection = owner->selectedRange();
  // While whole blocks are selected, dividers draw no band of their own here.
  const bool blocksSelected = view.structuralSelectionIDs().has_value();
  for (const Block& block : blocks) {
    const std::optional<QString> shownPlaceholder = placeholder(view, block);
    const bool drawn = block.kind == BlockKind::bullet || block.kind == BlockKind::numbered ||
                       block.kind == BlockKind::quote || block.kind == BlockKind::callout ||
                       block.kind == BlockKind::divider;
    // Blocks with nothing to draw leave before their line is looked up.
    if (!drawn && !shownPlaceholder) continue;
    const std::optional<QRectF> line = view.lineRect(block.id);
    if (!line) continue;
    // A long quote's rule reaches into the dirty area from a line above it.
    // Only the heights count: a divider's line holds one zero-width
    // character, so its rectangle has no width.
    if (block.kind != BlockKind::quote && (line->bottom() < dirty.top() || line->top() > dirty.bottom())) continue;
    const double markerX = PageDrawing::markerX(block, origin);
    painter.setFont(markerFont);
    painter.setPen(secondary);
    switch (block.kind) {
    case BlockKind::bullet:
      // drawText() takes the baseline, not the top, so the marker's ascent is added back to the
      // top worked out for it. Bullets and numbers thus sit on the baseline of the first line's
      // text.
      painter.drawText(
          QPointF(markerX + 3, pagePainterMarkerTop(view, block, *line) + QFontMetricsF(markerFont).ascent()),
          QStringLiteral("•"));
      break;
    case BlockKind::numbered:
      painter.drawText(QPointF(markerX, pagePainterMarkerTop(view, block, *line) + QFontMetricsF(markerFont).ascent()),
                       PageDrawing::ordinalMarker(ordinalsOfTheList(), block.id));
      break;
    case BlockKind::quote: {
      const double height = PageDrawing::blockHeight(*line, pagePainterLastBottom(view, block.id));
      painter.fillRect(PageDrawing::quoteRule(block, origin, *line, height), separator);
      break;
    }
    case BlockKind::callout:
      // The catalogue's light bulb, as the block menus show a callout.
      paintSymbol(painter, QStringLiteral("lightbulb"), PageDrawing::calloutSymbol(block, origin, *line), secondary);
      break;
    case BlockKind::divider: {
      const std::optional<TextRange> range = owner->range(block.id);
      // The comparison is strict, so a selection that merely touches the divider does not count.
      // For a divider at 10 to 11, a selection of 5 to 10 compares 10 < 10 and fails, while 5 to
      // 11 compares 10 < 11 and shows the band.
      const bool selected = !blocksSelected && range && selection.length > 0 &&
                            std::max(range->location, selection.location) < std::min(range->end(), selection.end());
      if (selected) {
        QPainterPath band;
        band.addRoundedRect(PageDrawing::dividerSelection(origin, width, *line), 3, 3);
        painter.fillPath(band, view.selectionColor());
      }
      painter.fillRect(PageDrawing::dividerLine(origin, width, *line), separator);
      break;
    }
    default: break;
    }
    // Drawn in addition to the marker, so an empty list item at the caret shows both. The font and
    // pen changed here are set again for the next block.
    if (shownPlaceholder) {
      const QFont font = pagePainterFont(BlockTypography::font(block.kind));
      painter.setFont(font);
      painter.setPen(WritingPalette::mutedInk(appearance));
      const QPointF at = placeholderOrigin(view, block, *line);
      painter.drawText(QPointF(at.x(), at.y() + QFontMetricsF(font).ascent()), *shownPlaceholder);
    }
  }
  // Comes after the blocks, so the line lies over their backgrounds and markers.
  if (const std::optional<double> drop = view.drops().insertionY())
    painter.fillRect(PageDrawing::dropLine(origin, width, *drop),
                     QPalette().color(QPalette::Active, QPalette::Highlight));
  painter.restore();
}

} // namespace velmora::PagePainter
