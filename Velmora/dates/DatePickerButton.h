#pragma once
// The button of the date pop-ups, drawn by itself in four styles: `plain`
// (secondary actions, the month arrows), `shortcut` (quick picks of a day),
// `primary` (the confirming action, with a return-key symbol, filled only
// while enabled) and `day` (one cell of the month grid: a 30 px square,
// filled when chosen, a dot under today's number, faint outside the month).
// Its symbol, any name of the symbol catalogue (empty for none), stands
// alone on an untitled button and before the title on a titled one.
//
// A day cell takes the keyboard only while it is the calendar's keyboard
// entry; there Return and Enter press it and the arrows call `move` with
// -1, +1, -7 or +7 days, when no modifier is held.

#include "Velmora/controls/look/ControlPalette.h"

#include <QAbstractButton>

#include <functional>

namespace velmora {

class DatePickerButton final : public QAbstractButton {
  Q_OBJECT
public:
  enum class Style { plain, shortcut, primary, day };

  DatePickerButton(const QString& title, const QString& symbol, Style style, QWidget* parent = nullptr);

  Style style() const { return style_; }
  const QString& symbol() const { return symbol_; }

  bool chosen() const { return chosen_; }
  void setChosen(bool chosen);
  bool today() const { return today_; }
  void setToday(bool today);
  bool outsideMonth() const { return outsideMonth_; }
  void setOutsideMonth(bool outside);
  bool keyboardEntry() const { return keyboardEntry_; }
  void setKeyboardEntry(bool entry);
  bool hovered() const { return hovered_; }

  void setAppearance(Appearance appearance);
  void setIncreasedContrast(bool increased);

  // Arrow keys on a day cell.
  std::function<void(int days)> move;

  // Filled, as drawn now.
  bool filled() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  void updateFocusPolicy();
  // A symbol drawn before the title.
  bool leadingSymbol() const;
  bool windowActive() const;

  Style style_;
  QString symbol_;
  bool chosen_ = false;
  bool today_ = false;
  bool outsideMonth_ = false;
  bool keyboardEntry_ = false;
  bool hovered_ = false;
  bool increasedContrast_ = false;
  Appearance appearance_ = Appearance::light;
};

} // namespace velmora
