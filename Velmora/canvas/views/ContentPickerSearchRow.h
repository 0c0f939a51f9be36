#pragma once
// The content picker's search row: a magnifying glass (drawn, so it is no
// accessibility element) and the search field, 8 apart, 9 points inside a
// rounded box (radius 9) tinted with the primary colour at 0.035.

#include "Velmora/controls/look/ControlPalette.h"

#include <QWidget>

namespace velmora {

class ContentPickerSearchRow final : public QWidget {
public:
  static constexpr int kPadding = 9;
  static constexpr int kGap = 8;
  static constexpr int kGlass = 14;
  static constexpr double kRadius = 9;
  static constexpr double kTint = 0.035;

  // Takes `field` into the row.
  ContentPickerSearchRow(QWidget* field, Appearance appearance, QWidget* parent = nullptr);

  // Where the glass is drawn, centred on the field's height.
  QRect glassRect() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  Appearance appearance_;
};

} // namespace velmora
