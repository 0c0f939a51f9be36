#pragma once
// The page area beside the sidebar: the page colour in a rounded rectangle
// (radius 18) inside the margins of workingSurfaceMargins(), with a 1 px
// outline only under increased contrast. Content is laid inside it.

#include "Velmora/controls/look/ControlSurface.h"

#include <QWidget>

namespace velmora {

class WorkingSurface final : public QWidget {
  Q_OBJECT
public:
  WorkingSurface(PaletteColor color, Appearance appearance, QWidget* parent = nullptr);

  void setSidebarVisible(bool visible);
  void setIncreasedContrast(bool on);
  // The rounded page rectangle, in this widget's coordinates.
  QRect surfaceRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QColor color_;
  Appearance appearance_;
  bool sidebarVisible_ = true;
  bool increasedContrast_ = false;
};

} // namespace velmora
