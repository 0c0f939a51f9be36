#pragma once
// What a widget draws as text, read off its own painting rather than asked
// of it: each run of text with the ink its glyphs cover and the part of the
// widget the painter let through (the widget's rectangle, and any clip its
// painting set, such as the box a label's text is drawn in). A run whose ink
// reaches past that part is cut: part of a letter, or of a line, is not on
// the screen. A text shortened to fit, ending in "…", is drawn whole.
//
// The widget is painted alone (without its children) onto a device that
// keeps no pixels, at the screen's resolution, so fonts measure as on the
// screen. GUI thread only.

#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace velmora::testing {

struct DrawnText {
  QString text;
  // Where the glyphs' ink lies, in the widget's coordinates.
  QRectF ink;
  // What the painter let through when it was drawn, in the same coordinates.
  QRectF shown;

  // Ink past what shows by more than two pixels: glyph boxes of hinted
  // fonts at small sizes reach a pixel or so past where they paint.
  bool cut() const {
    if (ink.isEmpty()) return false;
    const QRectF room = shown.adjusted(-2, -2, 2, 2);
    return !room.contains(ink);
  }
};

namespace drawn_text {

class Engine final : public QPaintEngine {
public:
  Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
  Type type() const override { return QPaintEngine::User; }

  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    QPainter* painter = this->painter();
    const QString text = item.text();
    if (!painter || text.trimmed().isEmpty()) return;
    if (painter->opacity() <= 0 || painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0) return;
    const QFontMetricsF metrics(item.font(), device);
    const QRectF ink = metrics.tightBoundingRect(text).translated(at);
    const QTransform toDevice = painter->combinedTransform();
    QRectF shown = QRectF(QPointF(0, 0), QSizeF(device->width(), device->height()));
    if (painter->hasClipping()) shown &= toDevice.mapRect(painter->clipBoundingRect());
    texts.push_back({text, toDevice.mapRect(ink), shown});
  }

  QPaintDevice* device = nullptr;
  std::vector<DrawnText> texts;
};

class Device final : public QPaintDevice {
public:
  Device(QSize size, const QWidget& like) : size_(size), dpiX_(like.logicalDpiX()), dpiY_(like.logicalDpiY()) {
    engine_.device = this;
  }
  ~Device() override {
    // The engine is the device's own; the painter ends with the device.
  }
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<DrawnText>& texts() { return engine_.texts; }

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    case PdmWidthMM: return size_.width() * 254 / (10 * dpiX_);
    case PdmHeightMM: return size_.height() * 254 / (10 * dpiY_);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX: return dpiX_;
    case PdmDpiY:
    case PdmPhysicalDpiY: return dpiY_;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
  }

private:
  QSize size_;
  int dpiX_;
  int dpiY_;
  mutable Engine engine_;
};

} // namespace drawn_text

// The texts `widget` paints itself (its children not), in its coordinates.
inline std::vector<DrawnText> drawnTexts(QWidget& widget) {
  if (widget.width() <= 0 || widget.height() <= 0) return {};
  drawn_text::Device device(widget.size(), widget);
  // An effect would paint the widget into a picture of its own first.
  QGraphicsEffect* effect = widget.graphicsEffect();
  const bool enabled = effect && effect->isEnabled();
  if (enabled) effect->setEnabled(false);
  widget.render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
  if (enabled) effect->setEnabled(true);
  return std::move(device.texts());
}

} // namespace velmora::testing
