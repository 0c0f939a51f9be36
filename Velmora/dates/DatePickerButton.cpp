/*
 * Paints one button in four styles from a few flags, without the platform style. The setters store
 * a flag and ask for a repaint; paintEvent() then combines the flags with hover, press, focus and
 * window activity into a fill, an ink colour and the positions of title and symbol. filled() and
 * leadingSymbol() hold decisions shared by several steps, and the size hint reserves the same
 * widths that painting uses. On a day cell, plain Return, Enter and arrow keys are handled here,
 * and other keys go to QAbstractButton.
 */
#include "Velmora/dates/DatePickerButton.h"

#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/WindowActivation.h"
#include "Velmora/dates/DateControlLook.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace look = DateControlLook;

namespace {

// The symbols' box: beside or instead of the 13-pixel title.
const double kSymbolSide = symbolSide(13);
// Between a leading symbol and the title.
constexpr double kSymbolGap = 6;

} // namespace

// The accessible name is taken from the title once; a later setText() does not change it. The
// focus policy comes last because it depends on the style.
DatePickerButton::DatePickerButton(const QString& title, const QString& symbol, Style style, QWidget* parent)
    : QAbstractButton(parent), style_(style), symbol_(symbol) {
  setText(title);
  setAccessibleName(title);
  QFont medium = font();
  medium.setPixelSize(13);
  medium.setWeight(QFont::Medium);
  setFont(medium);
  setAttribute(Qt::WA_Hover);
  updateFocusPolicy();
}

// This is a drawn state of its own, separate from the checked state of QAbstractButton, so a click
// does not change it.
void DatePickerButton::setChosen(bool chosen) {
  if (chosen_ == chosen) return;
  chosen_ = chosen;
  update();
}

void DatePickerButton::setToday(bool today) {
  if (today_ == today) return;
  today_ = today;
  update();
}

void DatePickerButton::setOutsideMonth(bool outside) {
  if (outsideMonth_ == outside) return;
  outsideMonth_ = outside;
  update();
}

// The focus policy follows the flag, so a cell that is not the entry takes the keyboard neither by
// Tab nor by a click.
void DatePickerButton::setKeyboardEntry(bool entry) {
  if (keyboardEntry_ == entry) return;
  keyboardEntry_ = entry;
  updateFocusPolicy();
  update();
}

void DatePickerButton::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  update();
}

void DatePickerButton::setIncreasedContrast(bool increased) {
  increasedContrast_ = increased;
  update();
}

void DatePickerButton::updateFocusPolicy() {
  // A day cell is a Tab stop only as the calendar's keyboard entry.
  setFocusPolicy(style_ != Style::day || keyboardEntry_ ? Qt::StrongFocus : Qt::NoFocus);
}

// A pop-up is often a window of its own whose owner stays the active one. It then still counts as
// active through its parent's window, one level up.
bool DatePickerButton::windowActive() const {
  const QWidget* top = window();
  if (!top) return false;
  return top->isActiveWindow() || (top->parentWidget() && top->parentWidget()->window()->isActiveWindow());
}

// A primary button draws the return symbol at its right instead, and a titled day cell shows its
// number alone.
bool DatePickerButton::leadingSymbol() const {
  return !symbol_.isEmpty() && !text().isEmpty() && style_ != Style::day && style_ != Style::primary;
}

// A chosen shortcut or plain button is not filled; its choice reaches the drawing only through
// state.selected and the contrast outline.
bool DatePickerButton::filled() const {
  return (isEnabled() && style_ == Style::primary) || (style_ == Style::day && chosen_ && isEnabled());
}

QSize DatePickerButton::sizeHint() const {
  if (style_ == Style::day) return {32, 32};
  const int textWidth = fontMetrics().horizontalAdvance(text());
  const int leading = leadingSymbol() ? static_cast<int>(std::ceil(kSymbolSide + kSymbolGap)) : 0;
  // The 24 is padding for both sides and the 18 is room for the return symbol. A 40-pixel title
  // gives 64, or 82 on a primary button; an untitled symbol button comes to 24 and is raised to
  // 28.
  return {std::max(28, leading + textWidth + 24 + (style_ == Style::primary ? 18 : 0)), 28};
}

void DatePickerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const bool active = windowActive();
  const bool enabled = isEnabled();
  const bool isFilled = filled();
  const QRectF bounds = rect();
  // A day's square stays 30 by 30 in the middle of the cell, however large the cell is.
  const QRectF base = style_ == Style::day ? QRectF(bounds.center().x() - 15, bounds.center().y() - 15, 30, 30)
                                           : bounds.adjusted(1, 1, -1, -1);
  ControlVisualState state;
  state.emphasis = isFilled                                                  ? ControlEmphasis::primary
                   : (style_ == Style::shortcut || style_ == Style::primary) ? ControlEmphasis::secondary
                                                                             : ControlEmphasis::quiet;
  state.selected = chosen_;
  // The pointer and press states count only in an active window, though hovered_ itself keeps
  // following the pointer.
  state.hovered = active && hovered_ && enabled;
  state.pressed = active && isDown() && enabled;
  state.enabled = enabled;
  state.windowActive = active;
  state.increasedContrast = increasedContrast_;
  QColor fill = look::label(appearance_);
  // Every style is filled with the label colour and differs only in opacity, which is why a filled
  // button needs the background colour as its ink.
  fill.setAlphaF(static_cast<float>(state.fillOpacity()));
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(base, 10, 10);
  if (increasedContrast_ && enabled && (chosen_ || isFilled || style_ == Style::shortcut || style_ == Style::primary)) {
    QColor stroke = look::label(appearance_);
    stroke.setAlphaF(0.38f);
    painter.setPen(QPen(stroke, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(base, 10, 10);
  }
  if (hasFocus() && active) {
    painter.setPen(QPen(look::focusRing(appearance_), 2));
    painter.setBrush(Qt::NoBrush);
    // The two-pixel pen on a path one pixel further in keeps the ring inside the button's shape.
    painter.drawRoundedRect(base.adjusted(1, 1, -1, -1), 7, 7);
  }

  // The order matters: disabled wins over filled, and filled over outside the month, so a chosen
  // day of a neighbouring month stays readable on its fill. Increased contrast drops the fading of
  // outside days.
  QColor ink;
  if (!enabled)
    ink = look::tertiaryLabel(appearance_);
  else if (isFilled)
    ink = look::textBackground(appearance_);
  else if (outsideMonth_ && !increasedContrast_)
    ink = look::tertiaryLabel(appearance_);
  else
    ink = look::label(appearance_);

  QFont titleFont = font();
  if (style_ == Style::day) {
    titleFont.setPixelSize(13);
    titleFont.setWeight(chosen_ || today_ ? QFont::DemiBold : QFont::Normal);
  }
  painter.setFont(titleFont);
  painter.setPen(ink);
  const QFontMetricsF metrics(titleFont);
  const double reserve = style_ == Style::primary ? 18 : 0;
  const double leading = leadingSymbol() ? kSymbolSide + kSymbolGap : 0;
  const double textWidth = metrics.horizontalAdvance(text());
  // Symbol, title and reserve are centred as one group, and x is where the title starts. A primary
  // button 100 wide with a 40-pixel title gives (100 - 40 - 18) / 2 = 21, so the title ends at 61
  // and the return symbol is centred at 81.
  const double x = (bounds.width() - leading - textWidth - reserve) / 2 + leading;
  double y = (bounds.height() - metrics.height()) / 2;
  // Lifts the number slightly to make room for the dot below it.
  if (style_ == Style::day && today_) y -= 1;
  if (!text().isEmpty()) painter.drawText(QPointF(x, y + metrics.ascent()), text());

  // Symbols.
  QColor symbolInk = ink;
  symbolInk.setAlphaF(static_cast<float>(symbolInk.alphaF() * (enabled ? 1.0 : 0.28)));
  const auto box = [](QPointF centre) {
    return QRectF(centre - QPointF(kSymbolSide / 2, kSymbolSide / 2), QSizeF(kSymbolSide, kSymbolSide));
  };
  if (style_ == Style::primary) {
    QColor returnInk = symbolInk;
    returnInk.setAlphaF(static_cast<float>(returnInk.alphaF() * 0.7));
    paintSymbol(painter, QStringLiteral("return"), box({bounds.right() - 19, bounds.center().y()}), returnInk);
  } else if (!symbol_.isEmpty() && text().isEmpty()) {
    paintSymbol(painter, symbol_, box(bounds.center()), symbolInk);
  } else if (leadingSymbol()) {
    paintSymbol(painter, symbol_, box({x - kSymbolGap - kSymbolSide / 2, bounds.center().y()}), symbolInk);
  }
  if (style_ == Style::day && today_) {
    painter.setPen(Qt::NoPen);
    // The accent colour gives way to the background colour on a chosen day, so the dot shows on
    // the fill.
    painter.setBrush(chosen_ ? look::textBackground(appearance_) : look::accent(appearance_));
    painter.drawEllipse(QRectF(bounds.center().x() - 1.5, bounds.center().y() + 9, 3, 3));
  }
}

void DatePickerButton::keyPressEvent(QKeyEvent* event) {
  // The keypad modifier is left out on purpose: the keypad's Enter carries it, and so do the arrow
  // keys on macOS.
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (style_ == Style::day && held == Qt::NoModifier) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: click(); return;
    case Qt::Key_Left:
      // Arrows are taken even without a callback; otherwise QAbstractButton would use them to move
      // the focus to another button.
      if (move) move(-1);
      return;
    case Qt::Key_Right:
      if (move) move(1);
      return;
    case Qt::Key_Down:
      if (move) move(7);
      return;
    case Qt::Key_Up:
      if (move) move(-7);
      return;
    default: break;
    }
  }
  QAbstractButton::keyPressEvent(event);
}

void DatePickerButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void DatePickerButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

bool DatePickerButton::event(QEvent* event) {
  // Activity affects the fill and the focus ring, so a change of it needs a repaint even if
  // nothing else happened.
  if (windowActivationChanged(*event)) update();
  return QAbstractButton::event(event);
}

void DatePickerButton::changeEvent(QEvent* event) {
  // Clears the hover before the base class repaints, so a button enabled again does not come back
  // highlighted until the pointer enters anew.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) hovered_ = false;
  QAbstractButton::changeEvent(event);
}

} // namespace velmora
