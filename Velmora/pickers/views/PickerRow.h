#pragma once
// The clickable row of every picker and palette: a symbol at the start, the
// title, and at the end an accessory (a symbol when it names one, else a
// short text such as a key hint) or, on the chosen row, the return mark.
// The owning picker sets `chosen` (its keyboard selection); the row keeps
// its own hover. It never takes the keyboard focus and answers the first
// click even while its window is inactive.
//
// The fill follows the shared control look's quiet emphasis: pressed 0.13
// (0.20 with increased contrast), chosen and hovered 0.13, chosen 0.09
// (0.055 while the application is inactive), hovered 0.065 (0.13).

#include "Velmora/controls/look/ControlPalette.h"
#include "Velmora/pickers/views/PickerLook.h"

#include <QAbstractButton>
#include <QString>

#include <optional>

class QPainter;

namespace velmora {

class PickerRow : public QAbstractButton {
  Q_OBJECT
public:
  PickerRow(const QString& title, const QString& symbol, QWidget* parent = nullptr);

  const QString& symbol() const { return symbol_; }
  void setSymbol(const QString& symbol);
  const std::optional<QString>& accessory() const { return accessory_; }
  void setAccessory(const std::optional<QString>& accessory);
  bool chosen() const { return chosen_; }
  void setChosen(bool chosen);
  bool hovered() const { return hovered_; }
  void setLook(const PickerLook& look);
  const PickerLook& look() const { return look_; }

  // The state the fill is drawn from, and the reserved accessory width:
  // 32 points, or for a text accessory its width in 11-point type plus
  // 20, at least 44.
  ControlVisualState visualState() const;
  double accessoryWidth() const;
  bool accessoryIsText() const;
  // Where the title is drawn: from x 44 up to the accessory.
  QRectF titleRect() const;

  QSize sizeHint() const override { return {296, 38}; }

protected:
  void paintEvent(QPaintEvent* event) override;
  // The rounded fill of the row's state and, with increased contrast, the
  // chosen row's outline: what every row draws first.
  void paintBackground(QPainter& painter) const;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void setHovered(bool hovered);

  QString symbol_;
  std::optional<QString> accessory_;
  bool chosen_ = false;
  bool hovered_ = false;
  PickerLook look_;
};

} // namespace velmora
