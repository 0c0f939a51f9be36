/*
 * Turns a symbol's name into pixels. The name is looked up in a table built once from
 * symbolDrawings(), the drawing becomes an SVG in the wanted colour, and drawnPixmap() renders
 * that at an exact pixel size and keeps it in Qt's pixmap cache. paintSymbol(), symbolPixmap() and
 * the icon engine all reach that cache through pictureOf(), which also sets the picture's pixel
 * ratio. An unknown name takes the same path with the fallback drawing, and a shared set of names
 * keeps its warning to one.
 */
#include "Velmora/controls/look/SymbolCatalog.h"

#include "Velmora/controls/look/SymbolDrawings.h"

#include <QHash>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(symbolLog, "velmora.symbols")

const QHash<QString, const SymbolDrawing*>& drawingsByName() {
  // Built on first use and then kept. The values point into the drawings' own table, so that table
  // must outlive this one.
  static const QHash<QString, const SymbolDrawing*> table = [] {
    QHash<QString, const SymbolDrawing*> t;
    // Bound by reference because its address is stored; a copy would leave the pointers dangling.
    // If two drawings shared a name, the later one would replace the earlier.
    for (const SymbolDrawing& drawing : symbolDrawings()) t.insert(QString::fromLatin1(drawing.name), &drawing);
    return t;
  }();
  return table;
}

const SymbolDrawing* findDrawing(const QString& name) {
  return drawingsByName().value(name, nullptr);
}

// One text for both the log and the error that paintSymbol() returns.
SymbolFailure unknown(const QString& name) {
  return {SymbolError::unknownName, name, QStringLiteral("No symbol is named “%1”.").arg(name)};
}

// Says once per name that a screen asked for a symbol we do not draw.
void warnUnknown(const QString& name) {
  // Rows repaint often, so without this set one wrong name would fill the log.
  static QSet<QString> warned;
  if (warned.contains(name)) return;
  warned.insert(name);
  qCWarning(symbolLog).noquote() << unknown(name).message;
}

// The drawing as SVG in `color`, its strokes at least one device pixel
// wide at `pixels` (thinner lines fade to grey on a small symbol).
QByteArray svgOf(const SymbolDrawing& drawing, const QColor& color, int pixels) {
  // One device pixel measured in grid units: a 30-unit grid at 16 pixels gives 1.875, so a stroke
  // of 1.8 is widened to 1.875, while at 30 pixels the limit is 1 and 1.8 stays. The max() avoids
  // a division by zero.
  const double thinnest = static_cast<double>(drawing.grid) / std::max(pixels, 1);
  const auto width = [thinnest](double stroke) { return QByteArray::number(std::max(stroke, thinnest), 'g', 4); };
  QByteArray shapes(drawing.shapes);
  static const QRegularExpression strokeWidth(QStringLiteral("stroke-width='([0-9.]+)'"));
  QString text = QString::fromLatin1(shapes);
  QString widened;
  qsizetype at = 0;
  // Shapes may carry their own stroke width, which overrides the group's, so each is widened too.
  // `at` marks the end of the last match: the text between matches is copied as it is, and the
  // rest follows after the loop.
  for (auto match = strokeWidth.globalMatch(text); match.hasNext();) {
    const auto found = match.next();
    widened += text.mid(at, found.capturedStart() - at);
    widened += QStringLiteral("stroke-width='%1'").arg(QString::fromLatin1(width(found.captured(1).toDouble())));
    at = found.capturedEnd();
  }
  widened += text.mid(at);
  QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 " + QByteArray::number(drawing.grid) + ' ' +
                   QByteArray::number(drawing.grid) +
                   "'><g fill='none' stroke='COLOR' stroke-linecap='round' stroke-linejoin='round' stroke-width='" +
                   width(drawing.stroke) + "'>" + widened.toLatin1() + "</g></svg>";
  // Replaced last, over the finished text, so the group's stroke and the parts filled with COLOR
  // get the same colour. HexRgb drops the alpha, which drawnPixmap() applies afterwards.
  return svg.replace("COLOR", color.name(QColor::HexRgb).toLatin1());
}

// A square picture of `pixels` device pixels, kept in the pixmap cache:
// rows repaint their symbols on every hover. Drawn opaque, then faded as a
// whole, so crossing strokes of a faint colour stay as faint.
QPixmap drawnPixmap(const SymbolDrawing& drawing, const QColor& color, int pixels) {
  // The key holds everything the picture depends on, alpha included, since the fade is baked into
  // the pixels. Anything new that changes the drawing has to go into the key as well, or an old
  // picture would be returned.
  const QString key = QStringLiteral("velmora-symbol/%1/%2/%3")
                          .arg(QLatin1String(drawing.name), color.name(QColor::HexArgb))
                          .arg(pixels);
  QPixmap pixmap;
  if (QPixmapCache::find(key, &pixmap)) return pixmap;
  pixmap = QPixmap(pixels, pixels);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QSvgRenderer renderer(svgOf(drawing, color, pixels));
  renderer.render(&painter, QRectF(0, 0, pixels, pixels));
  if (color.alpha() < 255) {
    // DestinationIn keeps the drawn colours and multiplies their alpha by the fill's: with alpha
    // 128 a solid pixel ends at about half, also where two strokes cross.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(pixmap.rect(), QColor(0, 0, 0, color.alpha()));
  }
  // Ended before the pixmap is shared with the cache, so that no painter is still active on it.
  painter.end();
  QPixmapCache::insert(key, pixmap);
  return pixmap;
}

// Rounds up so that no detail is lost: 15 points at 1.25 are 18.75, hence 19 pixels. Taking off
// 0.01 keeps a product that lands a hair above 24 from becoming 25, and the result is at least 1.
int devicePixels(double side, double ratio) {
  return std::max(1, static_cast<int>(std::ceil(side * ratio - 0.01)));
}

QPixmap pictureOf(const SymbolDrawing& drawing, const QColor& color, double side, double ratio) {
  QPixmap pixmap = drawnPixmap(drawing, color, devicePixels(side, ratio));
  // Uses the ratio the pixels really have, not the one asked for: 19 pixels for 15 points give
  // about 1.267, so the picture still measures 15 points. This changes only the copy; the cached
  // pixmap is shared by callers with other ratios.
  pixmap.setDevicePixelRatio(pixmap.width() / std::max(side, 0.01));
  return pixmap;
}

const SymbolDrawing& drawingOrFallback(const QString& name) {
  if (const SymbolDrawing* drawing = findDrawing(name)) return *drawing;
  warnUnknown(name);
  return fallbackDrawing();
}

// Stores only the name, colour and natural side, and draws when Qt asks, so one icon serves
// different sizes and screens.
class SymbolIconEngine final : public QIconEngine {
public:
  SymbolIconEngine(QString name, QColor color, int side) : name_(std::move(name)), color_(color), side_(side) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    const double side = std::min(rect.width(), rect.height());
    const QRectF box(QRectF(rect).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    paintSymbol(*painter, name_, box, ink(mode));
  }
  // No screen is known here, so the size is taken at one pixel per point; the scaled request
  // arrives through virtual_hook().
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override { return picture(size, 1.0, mode); }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const int side = std::min(size.width(), size.height());
    return {side, side};
  }
  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(side_, side_)}; }
  QIconEngine* clone() const override { return new SymbolIconEngine(name_, color_, side_); }
  QString key() const override { return QStringLiteral("velmora-symbol"); }
  QString iconName() override { return name_; }
  // Not null even for an unknown name, because the fallback is drawn for it.
  bool isNull() override { return false; }
  void virtual_hook(int id, void* data) override {
    if (id == QIconEngine::ScaledPixmapHook) {
      // The size asked for is in device pixels.
      auto& argument = *static_cast<QIconEngine::ScaledPixmapArgument*>(data);
      // A 32-pixel request at scale 2 becomes 16 points, which picture() renders at 32 pixels
      // again. A scale of zero or less counts as 1, so the division is defined.
      const qreal scale = argument.scale > 0 ? argument.scale : 1.0;
      argument.pixmap = picture(argument.size / scale, scale, argument.mode);
      return;
    }
    QIconEngine::virtual_hook(id, data);
  }

private:
  QColor ink(QIcon::Mode mode) const {
    if (mode != QIcon::Disabled) return color_;
    QColor dimmed = color_;
    // Multiplied rather than set, so a colour that is already half transparent goes to 0.2 and not
    // up to 0.4.
    dimmed.setAlphaF(dimmed.alphaF() * 0.4f);
    return dimmed;
  }

  QPixmap picture(const QSize& size, qreal scale, QIcon::Mode mode) const {
    // An empty size still gives a picture of one point.
    const int side = std::max(1, std::min(size.width(), size.height()));
    return pictureOf(drawingOrFallback(name_), ink(mode), side, scale);
  }

  QString name_;
  QColor color_;
  int side_;
};

} // namespace

const QStringList& symbolNames() {
  static const QStringList names = [] {
    QStringList list = drawingsByName().keys();
    // A hash has no fixed order, so the keys are sorted once here.
    list.sort();
    return list;
  }();
  return names;
}

bool hasSymbol(const QString& name) {
  return findDrawing(name) != nullptr;
}

int symbolSide(double points) {
  // Rounds to the nearest whole point: 13 gives 16.25 and so 16, 14 gives 17.5 and so 18.
  return static_cast<int>(std::lround(points * 1.25));
}

std::expected<void, SymbolFailure> paintSymbol(QPainter& painter, const QString& name, const QRectF& box,
                                               const QColor& color) {
  const SymbolDrawing* drawing = findDrawing(name);
  const double side = std::min(box.width(), box.height());
  // An empty box paints nothing, but an unknown name is still reported below.
  if (side > 0) {
    // Sharp on the device: the picture's pixels are those the painter's
    // scale and the screen's ratio give the box.
    const QTransform& transform = painter.worldTransform();
    // The determinant is the factor by which areas grow, so its root is the scale of a side: a
    // painter scaled by 2 has 4, hence 2. On a screen of ratio 2 that makes 4 pixels per point. A
    // transform that flattens to zero counts as 1.
    const double scale = std::sqrt(std::abs(transform.determinant()));
    const double ratio = (painter.device() ? painter.device()->devicePixelRatioF() : 1.0) * (scale > 0 ? scale : 1.0);
    const QPixmap picture = pictureOf(drawing ? *drawing : fallbackDrawing(), color, side, ratio);
    // On whole device pixels, so the picture is not smudged by a half-pixel
    // shift.
    QPointF corner = box.center() - QPointF(side / 2, side / 2);
    const double onDevice = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Snapping is done only for a painter that is at most shifted; its transform can always be
    // inverted. At ratio 2 a corner at 10.25 lies on pixel 20.5, is rounded to 21 and returns as
    // 10.5.
    if (transform.type() <= QTransform::TxTranslate) {
      const QPointF device = transform.map(corner) * onDevice;
      const QPointF snapped(std::round(device.x()), std::round(device.y()));
      corner = transform.inverted().map(snapped / onDevice);
    }
    const QRectF target(corner, QSizeF(side, side));
    painter.save();
    // The picture may be a fraction of a pixel larger than its target, such as 19 pixels drawn
    // into 18.75, so it is scaled smoothly. save() and restore() keep the hint from leaking into
    // the caller's painter.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
    painter.restore();
  }
  if (!drawing) {
    warnUnknown(name);
    return std::unexpected(unknown(name));
  }
  return {};
}

QPixmap symbolPixmap(const QString& name, const QColor& color, double side, double devicePixelRatio) {
  return pictureOf(drawingOrFallback(name), color, side, devicePixelRatio);
}

QIcon symbolIcon(const QString& name, const QColor& color, int side) {
  // Warns when the icon is made, since its pictures may be drawn much later or not at all; drawing
  // them does not repeat the warning.
  if (!hasSymbol(name)) warnUnknown(name);
  // QIcon takes ownership of the engine.
  return QIcon(new SymbolIconEngine(name, color, side));
}

} // namespace velmora
