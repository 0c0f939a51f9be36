/*
 * Draws small line icons looked up by name. A table built once maps each name to a drawer, a
 * function that strokes its icon in 16 by 16 units, with the helpers above the table for strokes,
 * dots, letters and a sheet of paper. paintPickerSymbol() maps those units onto the middle of the
 * caller's box, sets the pen and runs the drawer, and its save and restore undo whatever the
 * drawer leaves changed.
 */
#include "Velmora/controls/look/PickerSymbols.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace velmora {

namespace {

// Every drawer works in a 16 by 16 box with the pen already set.
using Drawer = std::function<void(QPainter&)>;

// Strokes are separate lines given as x1, y1, x2, y2. Where two share an end point, the pen's
// round caps close the corner.
void lines(QPainter& p, std::initializer_list<QLineF> segments) {
  for (const QLineF& line : segments) p.drawLine(line);
}

// Each dot is filled in the pen's colour, 2.6 units across. The restore gives back the pen and the
// empty brush for the strokes that follow, as in "list.bullet".
void dots(QPainter& p, std::initializer_list<QPointF> points) {
  p.save();
  p.setBrush(p.pen().color());
  p.setPen(Qt::NoPen);
  for (const QPointF& point : points) p.drawEllipse(point, 1.3, 1.3);
  p.restore();
}

// Returns a drawer instead of drawing. The text and style are captured by value because the drawer
// outlives this call in the table.
Drawer glyph(QString text, int weight = QFont::Normal, double size = 12, bool italic = false) {
  return [text = std::move(text), weight, size, italic](QPainter& p) {
    QFont font = p.font();
    font.setPointSizeF(size);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(italic);
    // The font is not put back here; the restore in paintPickerSymbol() does that.
    p.setFont(font);
    // The rectangle reaches 4 units past the icon's box on each side and is still centred on (8,
    // 8), which gives wide or tall text room before it is clipped.
    p.drawText(QRectF(-4, -4, 24, 24), Qt::AlignCenter, text);
  };
}

// The sheet's top right corner is cut off from (10, 1.5) to (13, 4.5). Four icons build on this
// outline, so a change here shows in all of them.
void page(QPainter& p) {
  QPainterPath path;
  path.moveTo(4, 1.5);
  path.lineTo(10, 1.5);
  path.lineTo(13, 4.5);
  path.lineTo(13, 14.5);
  path.lineTo(4, 14.5);
  path.closeSubpath();
  p.drawPath(path);
}

const QHash<QString, Drawer>& drawers() {
  // Built on the first call and shared by later ones, so iterators from separate calls belong to
  // the same table.
  static const QHash<QString, Drawer> table = [] {
    QHash<QString, Drawer> t;
    t["text.alignleft"] = [](QPainter& p) {
      lines(p, {{2, 3, 14, 3}, {2, 6.5, 10, 6.5}, {2, 10, 14, 10}, {2, 13.5, 9, 13.5}});
    };
    t["textformat.size"] = glyph("T", QFont::DemiBold, 12);
    t["textformat"] = glyph("Aa", QFont::Medium, 10);
    t["list.bullet"] = [](QPainter& p) {
      dots(p, {{3, 3.5}, {3, 8}, {3, 12.5}});
      lines(p, {{6, 3.5, 14, 3.5}, {6, 8, 14, 8}, {6, 12.5, 14, 12.5}});
    };
    // Each line starts 2.5 units right of its dot, so the two lower rows move in by 3 as a whole.
    t["list.bullet.indent"] = [](QPainter& p) {
      dots(p, {{2.5, 3.5}, {5.5, 8}, {5.5, 12.5}});
      lines(p, {{5, 3.5, 14, 3.5}, {8, 8, 14, 8}, {8, 12.5, 14, 12.5}});
    };
    // The digit boxes are 6 high and 5 apart, so they overlap by 1; their centres at 3, 8 and 13
    // match the lines beside them.
    t["list.number"] = [](QPainter& p) {
      QFont font = p.font();
      font.setPointSizeF(5.5);
      p.setFont(font);
      p.drawText(QRectF(0, 0, 5, 6), Qt::AlignCenter, "1");
      p.drawText(QRectF(0, 5, 5, 6), Qt::AlignCenter, "2");
      p.drawText(QRectF(0, 10, 5, 6), Qt::AlignCenter, "3");
      lines(p, {{6, 3, 14, 3}, {6, 8, 14, 8}, {6, 13, 14, 13}});
    };
    // The lower row is the upper one moved down by 7 units.
    t["checklist"] = [](QPainter& p) {
      lines(p, {{1.5, 4, 3, 5.5}, {3, 5.5, 5.5, 2}, {1.5, 11, 3, 12.5}, {3, 12.5, 5.5, 9}});
      lines(p, {{8, 4, 14.5, 4}, {8, 11, 14.5, 11}});
    };
    t["text.quote"] = glyph(QStringLiteral("\u201C"), QFont::Bold, 16);
    t["lightbulb"] = [](QPainter& p) {
      p.drawEllipse(QRectF(4, 1.5, 8, 8));
      lines(p, {{6, 9.5, 6, 12}, {10, 9.5, 10, 12}, {6, 12, 10, 12}, {6.5, 14.5, 9.5, 14.5}});
    };
    t["chevron.right"] = [](QPainter& p) { lines(p, {{6, 3, 11, 8}, {11, 8, 6, 13}}); };
    t["chevron.left"] = [](QPainter& p) { lines(p, {{10, 3, 5, 8}, {5, 8, 10, 13}}); };
    // The two chevrons mirror each other about x = 8, and the slash passes through (8, 8).
    t["chevron.left.forwardslash.chevron.right"] = [](QPainter& p) {
      lines(p, {{4.5, 4, 1, 8}, {1, 8, 4.5, 12}, {11.5, 4, 15, 8}, {15, 8, 11.5, 12}, {9.5, 2.5, 6.5, 13.5}});
    };
    t["minus"] = [](QPainter& p) { lines(p, {{2, 8, 14, 8}}); };
    t["tablecells"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
      lines(p, {{1.5, 8, 14.5, 8}, {8, 2.5, 8, 13.5}});
    };
    t["photo"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
      lines(p, {{3, 12, 7, 7}, {7, 7, 10, 10}, {9, 9, 11, 7.5}, {11, 7.5, 13.5, 10.5}});
      dots(p, {{11, 5}});
    };
    t["play.rectangle"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
      QPainterPath play;
      play.moveTo(6.5, 5.5);
      play.lineTo(10.5, 8);
      play.lineTo(6.5, 10.5);
      play.closeSubpath();
      p.drawPath(play);
    };
    t["waveform"] = [](QPainter& p) {
      lines(
          p,
          {{2, 7, 2, 9}, {4.5, 4, 4.5, 12}, {7, 2, 7, 14}, {9.5, 5, 9.5, 11}, {12, 3.5, 12, 12.5}, {14.5, 7, 14.5, 9}});
    };
    t["doc"] = [](QPainter& p) { page(p); };
    t["doc.text"] = [](QPainter& p) {
      page(p);
      lines(p, {{6, 7, 11, 7}, {6, 9.5, 11, 9.5}, {6, 12, 9.5, 12}});
    };
    t["doc.richtext"] = [](QPainter& p) {
      page(p);
      lines(p, {{6, 10, 11, 10}, {6, 12.5, 11, 12.5}});
      dots(p, {{7.5, 6.5}});
    };
    // The origin moves to the middle first, so the turn is about the icon's centre. The two
    // capsules, from -7 to 0.5 and from -0.5 to 7, overlap by 1 and rise to the right.
    t["link"] = [](QPainter& p) {
      p.save();
      p.translate(8, 8);
      p.rotate(-45);
      p.drawRoundedRect(QRectF(-7, -2.5, 7.5, 5), 2.5, 2.5);
      p.drawRoundedRect(QRectF(-0.5, -2.5, 7.5, 5), 2.5, 2.5);
      p.restore();
    };
    t["function"] = glyph(QStringLiteral("\u0192"), QFont::Normal, 13, true);
    t["plus"] = [](QPainter& p) { lines(p, {{8, 2.5, 8, 13.5}, {2.5, 8, 13.5, 8}}); };
    // The square behind is drawn only as its top and right edges, 3 units up and to the right of
    // the front one, since the rest would run across the front square.
    t["plus.square.on.square"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 4.5, 10, 10), 2, 2);
      lines(p, {{4.5, 1.5, 14.5, 1.5}, {14.5, 1.5, 14.5, 11.5}, {6.5, 7, 6.5, 12}, {4, 9.5, 9, 9.5}});
    };
    t["selection.pin.in.out"] = [](QPainter& p) {
      QPen pen = p.pen();
      // Qt measures dashes in pen widths, so they grow with the icon as the pen does.
      pen.setStyle(Qt::DashLine);
      p.save();
      p.setPen(pen);
      p.drawRect(QRectF(2, 3, 12, 10));
      p.restore();
    };
    t["arrow.down.to.line"] = [](QPainter& p) {
      lines(p, {{8, 2, 8, 11}, {4.5, 7.5, 8, 11}, {11.5, 7.5, 8, 11}, {3, 14, 13, 14}});
    };
    t["slider.horizontal.3"] = [](QPainter& p) {
      lines(p, {{2, 3.5, 14, 3.5}, {2, 8, 14, 8}, {2, 12.5, 14, 12.5}});
      dots(p, {{10, 3.5}, {5, 8}, {11, 12.5}});
    };
    t["arrow.up.right.square"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
      lines(p, {{5.5, 10.5, 10.5, 5.5}, {6.5, 5.5, 10.5, 5.5}, {10.5, 5.5, 10.5, 9.5}});
    };
    t["arrow.up"] = [](QPainter& p) { lines(p, {{8, 2, 8, 14}, {3.5, 6.5, 8, 2}, {12.5, 6.5, 8, 2}}); };
    t["arrow.down"] = [](QPainter& p) { lines(p, {{8, 2, 8, 14}, {3.5, 9.5, 8, 14}, {12.5, 9.5, 8, 14}}); };
    t["rectangle.split.1x2"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
      lines(p, {{1.5, 8, 14.5, 8}});
    };
    t["rectangle.split.2x1"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
      lines(p, {{8, 2.5, 8, 13.5}});
    };
    t["minus.rectangle"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
      lines(p, {{5, 8, 11, 8}});
    };
    t["calendar"] = [](QPainter& p) {
      p.drawRoundedRect(QRectF(1.5, 2.5, 13, 12), 2, 2);
      lines(p, {{1.5, 6, 14.5, 6}, {5, 1, 5, 3.5}, {11, 1, 11, 3.5}});
    };
    // One closed path runs along the rim, up the right side, over the top at (8, 2.5) and down the
    // left. The left control points mirror the right ones about x = 8, so both sides must change
    // together.
    t["bell"] = [](QPainter& p) {
      QPainterPath bell;
      bell.moveTo(3, 12);
      bell.lineTo(13, 12);
      bell.cubicTo(11.5, 10.5, 12, 9, 12, 7);
      bell.cubicTo(12, 4.5, 10.2, 2.5, 8, 2.5);
      bell.cubicTo(5.8, 2.5, 4, 4.5, 4, 7);
      bell.cubicTo(4, 9, 4.5, 10.5, 3, 12);
      bell.closeSubpath();
      p.drawPath(bell);
      lines(p, {{6.5, 14, 9.5, 14}});
    };
    t["checkmark.circle"] = [](QPainter& p) {
      p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
      lines(p, {{5, 8.5, 7, 10.5}, {7, 10.5, 11, 5.5}});
    };
    t["checkmark"] = [](QPainter& p) { lines(p, {{3, 8.5, 6.5, 12}, {6.5, 12, 13, 4}}); };
    t["point.3.connected.trianglepath.dotted"] = [](QPainter& p) {
      lines(p, {{3.5, 12.5, 8, 3.5}, {8, 3.5, 12.5, 12.5}, {3.5, 12.5, 12.5, 12.5}});
      dots(p, {{3.5, 12.5}, {8, 3.5}, {12.5, 12.5}});
    };
    // The arrow starts left of the sheet, at x = 1, and its tip at (9, 9) lies inside it.
    t["arrow.right.doc.on.clipboard"] = [](QPainter& p) {
      page(p);
      lines(p, {{1, 9, 9, 9}, {6.5, 6.5, 9, 9}, {6.5, 11.5, 9, 9}});
    };
    t["trash"] = [](QPainter& p) {
      lines(p, {{2, 4, 14, 4}, {6, 4, 6, 2}, {6, 2, 10, 2}, {10, 2, 10, 4}, {6.5, 7, 6.5, 12}, {9.5, 7, 9.5, 12}});
      // The path stays open at the top, where the lid's line at y = 4 closes it.
      QPainterPath can;
      can.moveTo(3.5, 4);
      can.lineTo(4.5, 14.5);
      can.lineTo(11.5, 14.5);
      can.lineTo(12.5, 4);
      p.drawPath(can);
    };
    t["bold"] = glyph("B", QFont::Bold, 12);
    t["italic"] = glyph("I", QFont::Normal, 12, true);
    t["underline"] = [](QPainter& p) {
      // The letter is a point smaller than in "strikethrough", with the stroke below it at y = 15.
      // The drawer that glyph() returns is run at once.
      glyph("U", QFont::Normal, 11)(p);
      lines(p, {{4, 15, 12, 15}});
    };
    t["strikethrough"] = [](QPainter& p) {
      glyph("S", QFont::Normal, 12)(p);
      lines(p, {{2.5, 8.5, 13.5, 8.5}});
    };
    t["curlybraces"] = glyph("{ }", QFont::Normal, 11);
    t["highlighter"] = [](QPainter& p) {
      lines(p, {{4, 12, 11, 5}, {6, 14, 13, 7}, {11, 5, 13, 7}, {4, 12, 6, 14}, {2, 15, 5, 15}});
    };
    t["return"] = [](QPainter& p) { lines(p, {{13, 3, 13, 10}, {13, 10, 3, 10}, {6, 7, 3, 10}, {6, 13, 3, 10}}); };
    return t;
  }();
  return table;
}

} // namespace

// Lets a caller find out beforehand, as painting an unknown name draws nothing and reports
// nothing.
bool pickerSymbolExists(const QString& name) {
  return drawers().contains(name);
}

void paintPickerSymbol(QPainter& painter, const QString& name, const QRectF& box, const QColor& color) {
  const auto found = drawers().constFind(name);
  // Returns before the save, so the painter stays untouched.
  if (found == drawers().cend()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The shorter side decides, which keeps the icon square: a box of 32 by 24 gives 1.5, so the
  // icon is 24 by 24 with 4 free at the left and right.
  const double scale = std::min(box.width(), box.height()) / 16.0;
  // Must come before the scaling, because the offset is in the caller's units: 8 * scale is half
  // the icon's painted size.
  painter.translate(box.center().x() - 8 * scale, box.center().y() - 8 * scale);
  painter.scale(scale, scale);
  // The width is in icon units and is scaled too: at a scale of 1.5 the strokes are 1.95 wide.
  QPen pen(color, 1.3);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  (*found)(painter);
  painter.restore();
}

} // namespace velmora
