/*
 * Turns a card preview's laid-out text into the markers and hints drawn over it, in two separate
 * steps. canvasPreviewMarks looks up where each block starts and ends in the document, drops the
 * blocks that begin below the visible part, and asks CanvasPreviewMarkers what to draw and where.
 * paintCanvasPreviewMarks then draws that list without needing the document again. The text must
 * be laid out before the first step, since blocks without lines yield no marks.
 */
#include "Velmora/canvas/views/CanvasPreviewMarks.h"

#include "Velmora/controls/look/ChecklistGlyph.h"
#include "Velmora/editor/document/DocumentEditorText.h"
#include "Velmora/editor/document/WritingPalette.h"
#include "Velmora/editor/input/EditorKeys.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <optional>

namespace velmora {

namespace {

// The line holding a document position, in document coordinates.
std::optional<QRectF> previewLineAt(const QTextDocument& document, int position) {
  // The layout counts positions from the start of its block and places lines relative to itself.
  // The position is therefore reduced by block.position() on the way in, and the rectangle is
  // moved by layout->position() on the way out. An unknown block or one not yet laid out gives
  // nullopt.
  const QTextBlock block = document.findBlock(position);
  const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
  if (!layout || layout->lineCount() == 0) return std::nullopt;
  const QTextLine line = layout->lineForTextPosition(position - block.position());
  if (!line.isValid()) return std::nullopt;
  return line.rect().translated(layout->position());
}

QRectF scaledRect(const QRectF& rect, double scale) {
  return {rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale};
}

} // namespace

// Works in three passes: the text range of each block id, the first line and bottom of each block
// that shows, then one marker per such block. considered, firstLines, bottoms and markers share
// one index, so an entry must go into all of the first three or none.
std::vector<CanvasPreviewMark> canvasPreviewMarks(const DocumentEditorText& text, const std::vector<Block>& blocks,
                                                  double scale, double width, double visibleHeight) {
  using namespace CanvasPreviewMarkers;
  const QTextDocument& document = *text.document();
  // Each block's text, from its first character to the end of its last run.
  std::map<QString, std::pair<qsizetype, qsizetype>> ranges;
  text.forEachRun(EditorKey::blockID, {0, text.length()}, [&](const QVariant& value, TextRange run) {
    const QString id = value.toString();
    if (id.isEmpty() || run.length == 0) return true;
    // A block split into several runs keeps the start of the first run seen and takes the furthest
    // end. Runs 0 to 5 and 5 to 9 with the same id become the range 0 to 9.
    const auto [found, fresh] = ranges.try_emplace(id, run.location, run.end());
    if (!fresh) found->second.second = std::max(found->second.second, run.end());
    return true;
  });

  // The blocks whose first line shows, with that line, in preview coordinates.
  std::vector<Block> considered;
  std::vector<QRectF> firstLines;
  std::vector<double> bottoms;
  for (const Block& block : blocks) {
    const auto range = ranges.find(block.id);
    if (range == ranges.end()) continue;
    const std::optional<QRectF> first = previewLineAt(document, text.documentPosition(range->second.first));
    // Line positions are in document units and visibleHeight is in preview units, so the top is
    // scaled before comparing. At scale 0.5 a line at 150 sits at 75 and is dropped when 70 is
    // visible.
    if (!first || first->top() * scale >= visibleHeight) continue;
    // The range's end is exclusive, so the last character is one before it. Empty runs were
    // skipped above, which keeps this position from falling before the block's start.
    const std::optional<QRectF> last = previewLineAt(document, text.documentPosition(range->second.second - 1));
    considered.push_back(block);
    firstLines.push_back(scaledRect(*first, scale));
    // A block running past the visible part ends at its edge, so a mark placed by this bottom is
    // not sized from hidden lines.
    bottoms.push_back(std::min(last ? last->bottom() * scale : first->bottom() * scale, visibleHeight));
  }

  std::vector<CanvasPreviewMark> marks;
  // Whether the block is alone is judged from all blocks, not from those that show; one visible
  // block among several is not alone.
  const std::vector<Marker> markers = CanvasPreviewMarkers::markers(considered, blocks.size() == 1);
  for (std::size_t i = 0; i < considered.size(); ++i) {
    const Marker& marker = markers[i];
    if (marker.kind == Kind::none && marker.hint.isEmpty()) continue;
    CanvasPreviewMark mark{
        marker.kind,
        marker.text,
        placement(marker.kind, considered[i].indent, firstLines[i], width, bottoms[i]),
        considered[i].checked,
        marker.hint,
        QPointF(static_cast<double>(considered[i].indent) * kIndentStep + marker.hintOffset, firstLines[i].top())};
    // A check box whose line is cut is left out.
    if (marker.kind == Kind::checkbox && firstLines[i].bottom() > visibleHeight + 1) mark.kind = Kind::none;
    // A cut check box has become Kind::none by now, but its entry stays if it carries a hint.
    if (mark.kind != Kind::none || !mark.hint.isEmpty()) marks.push_back(mark);
  }
  return marks;
}

void paintCanvasPreviewMarks(QPainter& painter, const std::vector<CanvasPreviewMark>& marks, Appearance appearance,
                             bool increasedContrast) {
  using Kind = CanvasPreviewMarkers::Kind;
  const EditorAppearance editor{appearance == Appearance::dark, increasedContrast, false};
  const QColor secondary = WritingPalette::resolve(EditorInk::of(EditorInk::Role::secondaryLabel), editor);
  const QColor separator = WritingPalette::resolve(EditorInk::of(EditorInk::Role::separator), editor);
  QFont markerFont;
  markerFont.setPixelSize(12);
  // drawText with a point takes the baseline, while marks hold the top of their text. Adding the
  // ascent bridges the two, here for markers and below for hints.
  const double ascent = QFontMetricsF(markerFont).ascent();
  QFont hintFont;
  hintFont.setPixelSize(13);
  const double hintAscent = QFontMetricsF(hintFont).ascent();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setFont(markerFont);
  for (const CanvasPreviewMark& mark : marks) {
    const QRectF& r = mark.rect;
    switch (mark.kind) {
    case Kind::number:
    case Kind::bullet:
      painter.setPen(secondary);
      painter.drawText(QPointF(r.x(), r.y() + ascent), mark.text);
      break;
    case Kind::checkbox: {
      ChecklistGlyph::Look look;
      look.checked = mark.checked;
      look.increasedContrast = increasedContrast;
      look.appearance = appearance;
      ChecklistGlyph::draw(painter, r, look);
      break;
    }
    case Kind::quoteRule:
    case Kind::divider: painter.fillRect(r, separator); break;
    case Kind::calloutBulb:
      // A round glass over a short base, as the editor draws it.
      painter.setPen(QPen(secondary, 1.1));
      painter.setBrush(Qt::NoBrush);
      // The glass spans 2 to 11 from the left, so its centre is 6.5; both base lines, 4.8 to 8.2
      // and 5.3 to 7.7, share that centre.
      painter.drawEllipse(QRectF(r.left() + 2, r.top() + 0.5, 9, 9));
      painter.drawLine(QPointF(r.left() + 4.8, r.top() + 11.5), QPointF(r.left() + 8.2, r.top() + 11.5));
      painter.drawLine(QPointF(r.left() + 5.3, r.top() + 13.5), QPointF(r.left() + 7.7, r.top() + 13.5));
      break;
    case Kind::toggleChevron: {
      QPainterPath chevron;
      chevron.moveTo(r.left() + 2, r.top() + 3.5);
      chevron.lineTo(r.center().x(), r.top() + 7.5);
      chevron.lineTo(r.right() - 2, r.top() + 3.5);
      painter.setPen(QPen(secondary, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      painter.setBrush(Qt::NoBrush);
      painter.drawPath(chevron);
      break;
    }
    case Kind::none: break;
    }
    // Kept outside the switch, because a mark of Kind::none can still carry a hint. The marker
    // font is put back afterwards, as the next number or bullet relies on it.
    if (!mark.hint.isEmpty()) {
      painter.setFont(hintFont);
      painter.setPen(WritingPalette::mutedInk(editor));
      painter.drawText(QPointF(mark.hintAt.x(), mark.hintAt.y() + hintAscent), mark.hint);
      painter.setFont(markerFont);
    }
  }
  painter.restore();
}

} // namespace velmora
