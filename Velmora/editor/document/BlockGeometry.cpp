// Where blocks lie in the editor's document: their first line, their frame
// (the full-width band of their lines), a code block's body and the
// highlight of a selected block. Frames are cached per wrap width and dropped
// on every change of the text, a render or the geometry; a look-up at a point
// is a binary search over the shown blocks, whose frames stand in document
// order, and computes only the frames it visits.
#include "Velmora/editor/BlockTextView.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/document/CodeFrame.h"
#include "Velmora/editor/document/DocumentFormats.h"
#include "Velmora/editor/document/DocumentGeometry.h"
#include "Velmora/editor/document/EditorValueReading.h"
#include "Velmora/editor/document/WritingPalette.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>

#include <algorithm>
#include <optional>

namespace velmora {

namespace read = EditorValueReading;

namespace {

constexpr double kMinimumFrameHeight = 22;

std::optional<BlockKind> kindAt(const EditorText& text, qsizetype at) {
  if (at < 0 || at >= text.length()) return std::nullopt;
  const std::optional<QString> raw = read::string(text.attributes(at), EditorKey::blockKind);
  if (!raw) return std::nullopt;
  return fromRawString<BlockKind>(raw->toStdString());
}

// The lowest last line of a table that starts at `start` and holds the
// block before `end`: the rows stand one below another, so it is in a cell
// of the last row (a table of thousands of cells is not asked of each one),
// of its last part when it is laid out in several. Nothing when that cannot
// be told so: another shape, a nested frame, or no cell beginning in the
// last row.
std::optional<double> lowestLineOfTable(const QTextDocument& doc, int start, int end) {
  const QTextBlock first = doc.findBlock(start);
  const QTextTable* firstPart = QTextCursor(first).currentTable();
  if (!firstPart || firstPart->parentFrame() != doc.rootFrame() ||
      firstPart->cellAt(0, 0).firstPosition() != first.position() || end <= start)
    return std::nullopt;
  const QTextTable* table = QTextCursor(doc.findBlock(end - 1)).currentTable();
  if (!table || table->parentFrame() != doc.rootFrame()) return std::nullopt;
  const int lastRow = table->rows() - 1;
  bool startsInLastRow = false;
  std::optional<double> lowest;
  for (int column = 0; column < table->columns(); ++column) {
    const QTextTableCell cell = table->cellAt(lastRow, column);
    if (!cell.isValid()) continue;
    startsInLastRow = startsInLastRow || cell.row() == lastRow;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
      if (it.currentFrame()) return std::nullopt;
      if (const std::optional<QRectF> last = lastLineRect(doc, it.currentBlock()))
        lowest = std::max(lowest.value_or(last->bottom()), last->bottom());
    }
  }
  if (!startsInLastRow) return std::nullopt;
  return lowest;
}

} // namespace

double BlockTextView::writingLeft() const {
  return geometry_.horizontalInset;
}

double BlockTextView::writingWidth() const {
  if (geometry_.writingWidth > 0) return geometry_.writingWidth;
  if (document()->textWidth() > 0) return document()->textWidth();
  return width();
}

QPointF BlockTextView::scrollOffset() const {
  return {static_cast<double>(horizontalScrollBar()->value()), static_cast<double>(verticalScrollBar()->value())};
}

void BlockTextView::clearBlockFrames() const {
  frames_ = FrameCache{};
}

void BlockTextView::restoreReadingEdgeOutsideTables() {
  QScrollBar* sideways = horizontalScrollBar();
  if (sideways->value() <= 0 || !owner_) return;
  const double top = scrollOffset().y();
  const double bottom = top + viewport()->height();
  const std::vector<Block>& shown = owner_->projectedBlocks();
  const auto [first, last] = blocksAcross(shown, top, bottom);
  for (std::size_t i = first; i < last; ++i)
    if (shown[i].kind == BlockKind::table) return;
  sideways->setValue(0);
}

std::optional<QRectF> BlockTextView::lineRect(const QString& blockID) const {
  if (!owner_) return std::nullopt;
  const std::optional<TextRange> range = owner_->range(blockID);
  if (!range) return std::nullopt;
  const QTextDocument& doc = *document();
  if (range->length > 0) return lineRectAt(doc, text_->documentPosition(range->location));

  // An empty last paragraph: the line it would type on, below its spacing.
  const std::optional<QRectF> line = lineRectAt(doc, doc.lastBlock().position());
  if (line && line->height() > 0) return line;
  const std::vector<Block>& shown = owner_->projectedBlocks();
  const BlockKind kind = owner_->lastBlocks().empty() ? BlockKind::paragraph : owner_->lastBlocks().back().kind;
  const EditorFont editorFont = BlockTypography::font(kind);
  QFont font;
  font.setPixelSize(editorFont.pixelSize);
  double spacing = 0;
  if (!shown.empty()) {
    const bool afterTable = shown.size() > 1 && shown[shown.size() - 2].kind == BlockKind::table;
    spacing = BlockTypography::paragraphStyle(shown.back(), afterTable).spacingBefore;
  }
  return QRectF(writingLeft(), geometry_.verticalInset + spacing, writingWidth(), QFontMetricsF(font).height());
}

std::optional<QRectF> BlockTextView::caretLineRect(const QString& blockID) const {
  if (!owner_) return std::nullopt;
  const std::optional<TextRange> range = owner_->range(blockID);
  const int caret = textCursor().position();
  const qsizetype at = text_->textPosition(caret);
  // The end of the last paragraph is inside it; any other end is the next block's start.
  const bool inside = range && range->length > 0 && at >= range->location &&
                      (at < range->end() || (at == range->end() && at == text_->length()));
  if (inside)
    if (const std::optional<QRectF> line = lineRectAt(*document(), caret)) return line;
  return lineRect(blockID);
}

std::optional<QRectF> BlockTextView::blockFrame(const QString& blockID) const {
  if (!owner_) return std::nullopt;
  const double wrap = document()->textWidth();
  if (wrap != frames_.width) {
    clearBlockFrames();
    frames_.width = wrap;
  }
  if (const auto cached = frames_.frames.constFind(blockID); cached != frames_.frames.constEnd()) return *cached;
  const std::optional<TextRange> range = owner_->range(blockID);
  if (!range) return std::nullopt;
  const std::optional<QRectF> first = lineRect(blockID);
  if (!first) return std::nullopt;
  double bottom = first->bottom();
  if (range->length > 0) {
    // The block's last line: of its paragraph, or of every cell of a table.
    const QTextDocument& doc = *document();
    const int start = text_->documentPosition(range->location);
    const int end = text_->documentPosition(range->end());
    if (const std::optional<double> lowest = lowestLineOfTable(doc, start, end)) {
      bottom = std::max(bottom, *lowest);
    } else {
      for (QTextBlock block = doc.findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        if (DocumentFormats::isFiller(block.blockFormat())) continue;
        if (const std::optional<QRectF> last = lastLineRect(doc, block)) bottom = std::max(bottom, last->bottom());
      }
    }
  }
  const QRectF frame(0, first->top(), viewport()->width(), std::max(bottom - first->top(), kMinimumFrameHeight));
  frames_.frames.insert(blockID, frame);
  return frame;
}

std::optional<QRectF> BlockTextView::codeBlockRect(const QString& blockID) const {
  if (!owner_) return std::nullopt;
  const std::optional<TextRange> range = owner_->range(blockID);
  if (!range) return std::nullopt;
  // The background: the header strip above the text and the padding below,
  // across the writing column.
  const auto framed = [&](double top, double height) {
    return QRectF(writingLeft(), top - CodeFrame::kHeaderHeight, writingWidth(),
                  height + CodeFrame::kHeaderHeight + CodeFrame::kPadding);
  };
  if (range->length > 0 && kindAt(*text_, range->location) == BlockKind::code) {
    const QTextDocument& doc = *document();
    const QRectF bounds =
        doc.documentLayout()->blockBoundingRect(doc.findBlock(text_->documentPosition(range->location)));
    if (bounds.height() > 0) return framed(bounds.top(), bounds.height());
  }
  const std::optional<QRectF> line = lineRect(blockID);
  if (!line) return std::nullopt;
  return framed(line->top(), line->height());
}

void BlockTextView::drawCodeFrames(QPainter& painter, const QRectF& dirty) const {
  if (!owner_) return;
  QColor fill = WritingPalette::resolve(EditorInk::of(EditorInk::Role::label), appearance_);
  fill.setAlphaF(static_cast<float>(CodeFrame::kBackgroundAlpha * fill.alphaF()));
  bool started = false;
  // Only the code blocks whose frames reach near the dirty area: the body
  // reaches past the lines by its header and padding, and is measured from
  // the paragraph's bounds, which start above its first line by its margin.
  const std::vector<Block>& shown = owner_->projectedBlocks();
  const double reach = CodeFrame::kHeaderHeight + CodeFrame::kPadding + 48;
  const auto [first, last] = blocksAcross(shown, dirty.top() - reach, dirty.bottom() + reach);
  for (const Block& block : std::span<const Block>(shown).subspan(first, last - first)) {
    if (block.kind != BlockKind::code) continue;
    const std::optional<QRectF> rect = codeBlockRect(block.id);
    if (!rect || !rect->intersects(dirty)) continue;
    if (!started) {
      painter.save();
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setPen(Qt::NoPen);
      painter.setBrush(fill);
      started = true;
    }
    painter.drawRoundedRect(*rect, CodeFrame::kCornerRadius, CodeFrame::kCornerRadius);
  }
  if (started) painter.restore();
}

std::optional<QRectF> BlockTextView::blockSelectionRect(const QString& blockID) const {
  // Asked for every selected block at every paint: the cached rectangle
  // first, while the wrap width holds.
  if (document()->textWidth() == frames_.width) {
    if (const auto cached = frames_.highlights.constFind(blockID); cached != frames_.highlights.constEnd())
      return *cached;
  }
  const std::optional<QRectF> frame = blockFrame(blockID);
  if (!frame) return std::nullopt;
  QRectF rect(writingLeft() - 8, frame->top(), writingWidth() + 16, frame->height());
  const std::optional<TextRange> range = owner_->range(blockID);
  const std::optional<BlockKind> kind = range ? kindAt(*text_, range->location) : std::nullopt;
  if (kind == BlockKind::callout) rect.adjust(0, -8, 0, 8);
  if (kind == BlockKind::code) {
    if (const std::optional<QRectF> code = codeBlockRect(blockID)) rect |= *code;
  }
  if (kind == BlockKind::table) {
    // However wide the table, its highlight covers every cell.
    for (const QRectF& cell : tableCellRects(*document(), text_->documentPosition(range->location)))
      rect |= cell.adjusted(-4, -2, 4, 2);
  }
  frames_.highlights.insert(blockID, rect);
  return rect;
}

std::pair<std::size_t, std::size_t> BlockTextView::blocksAcross(std::span<const Block> shown, double top,
                                                                double bottom) const {
  // The first block whose `before` answers false: frames stand in document
  // order; a block without a frame counts as lying before.
  const auto partition = [&](const auto& before) {
    std::size_t low = 0;
    std::size_t high = shown.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      const std::optional<QRectF> frame = blockFrame(shown[middle].id);
      if (!frame || before(*frame))
        low = middle + 1;
      else
        high = middle;
    }
    return low;
  };
  const std::size_t first = partition([&](const QRectF& frame) { return frame.bottom() < top; });
  const std::size_t last = partition([&](const QRectF& frame) { return frame.top() <= bottom; });
  return {first, std::max(first, last)};
}

std::optional<QString> BlockTextView::blockAt(QPointF point) const {
  if (!owner_) return std::nullopt;
  // Frames stand in document order: a binary search over the shown blocks
  // computes (and caches) only the frames it visits.
  const std::vector<Block>& shown = owner_->projectedBlocks();
  std::size_t low = 0;
  std::size_t high = shown.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    const std::optional<QRectF> frame = blockFrame(shown[middle].id);
    if (frame && frame->top() > point.y())
      high = middle;
    else
      low = middle + 1;
  }
  if (low == 0) return std::nullopt;
  const QString& id = shown[low - 1].id;
  const std::optional<QRectF> frame = blockFrame(id);
  if (!frame || point.y() >= frame->bottom()) return std::nullopt;
  return id;
}

} // namespace velmora
