#pragma once
// A rounded rectangle in the inset colour under what a panel holds there (a
// search line, a list of results). Given the colour of the panel around it,
// it paints that in its corners too and is opaque, so changes inside it
// paint nothing beneath.

#include "Velmora/controls/look/ControlPalette.h"

#include <QWidget>

#include <optional>

namespace velmora {

class RoundedInset final : public QWidget {
public:
  RoundedInset(Appearance appearance, qreal radius, std::optional<PaletteColor> around, QWidget* parent = nullptr);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Appearance appearance_;
  qreal radius_;
  std::optional<PaletteColor> around_;
};

} // namespace velmora
