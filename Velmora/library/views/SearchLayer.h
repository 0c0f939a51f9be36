#pragma once
// The layer the root view lays over the whole window while the search
// palette is open: black at 18 % over everything, and the palette centred
// in what is left after 24 px on every edge. A click on the dimmed backdrop
// (outside the palette) asks to close it; so does Escape. It fades in and
// out over 0.16 s unless reduce motion is on; while it fades out the pointer
// passes through it.
//
// The palette's frame, a rounded rectangle whose soft shadow and smooth edge
// the layer paints beneath it, stands beside the layer, above it, not inside
// it, and is opaque within its rounded shape: Qt paints what lies beneath a
// changed region unless something opaque above covers it, so inside the
// see-through layer every change of the palette's rows would paint the page
// under it again.

#include "Velmora/controls/look/ControlPalette.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVariantAnimation;

namespace velmora {

class SearchLayer final : public QWidget {
  Q_OBJECT
public:
  static constexpr int kPadding = 24;

  SearchLayer(Appearance appearance, bool reduceMotion, QWidget* parent = nullptr);
  ~SearchLayer() override;

  void setDismiss(std::function<void()> dismiss) { dismiss_ = std::move(dismiss); }
  // Puts the palette's view into the frame; `focus` takes the keyboard
  // whenever the layer is given it.
  void setContent(QWidget* content, QWidget* focus);
  // Shows or hides the layer (animated unless reduce motion is on).
  void present(bool shown);
  bool presented() const { return presented_; }

  // The palette's frame, in the coordinates of the layer's parent (which the
  // layer covers).
  QWidget* palette() const { return palette_; }
  // The room the palette may take: the layer's height less 48.
  int availableHeight() const { return height() - 2 * kPadding; }

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void placePalette();
  void setOpacity(double opacity);

  Appearance appearance_;
  bool reduceMotion_ = false;
  bool presented_ = false;
  double opacity_ = 1;
  QPointer<QWidget> palette_;
  QWidget* placeholder_ = nullptr;
  QVariantAnimation* fade_ = nullptr;
  std::function<void()> dismiss_;
  QImage shadow_;
  QSize shadowFor_;
};

} // namespace velmora
