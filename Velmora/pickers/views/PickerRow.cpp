/*
 * Draws one row of a picker and tracks its hover. The setters store a value and ask for a repaint;
 * painting gathers the stored flags into a ControlVisualState, whose fill opacity gives the
 * background, and then draws symbol, title and accessory. Hover starts only in enterEvent and ends
 * on leaving, hiding, disabling or the window's deactivation, so a row does not stay lit when no
 * leave event comes.
 */
#include "Velmora/pickers/views/PickerRow.h"

#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/WindowActivation.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velmora {

namespace {

constexpr double kTitleLeft = 44;
constexpr double kSymbolAccessoryWidth = 32;

QFont accessoryFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(11);
  font.setWeight(QFont::Normal);
  return font;
}

} // namespace

PickerRow::PickerRow(const QString& title, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
  setText(title);
  setAccessibleName(title);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  QFont font = this->font();
  font.setPixelSize(14);
  setFont(font);
}

void PickerRow::setSymbol(const QString& symbol) {
  if (symbol == symbol_) return;
  symbol_ = symbol;
  update();
}

void PickerRow::setAccessory(const std::optional<QString>& accessory) {
  if (accessory == accessory_) return;
  accessory_ = accessory;
  update();
}

void PickerRow::setChosen(bool chosen) {
  if (chosen == chosen_) return;
  chosen_ = chosen;
  update();
}

void PickerRow::setLook(const PickerLook& look) {
  look_ = look;
  update();
}

void PickerRow::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  update();
}

ControlVisualState PickerRow::visualState() const {
  ControlVisualState state;
  state.emphasis = ControlEmphasis::quiet;
  state.selected = chosen_;
  state.hovered = hovered_;
  state.pressed = isDown();
  state.enabled = isEnabled();
  // Activity is that of the whole application, so a row keeps its active fill while another window
  // of the same program is in front.
  state.windowActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
  state.increasedContrast = look_.increasedContrast;
  return state;
}

bool PickerRow::accessoryIsText() const {
  return accessory_ && !hasSymbol(*accessory_);
}

double PickerRow::accessoryWidth() const {
  // A row without an accessory reserves the symbol width too, so its title does not shift when the
  // row is chosen and the return mark appears.
  if (!accessoryIsText()) return kSymbolAccessoryWidth;
  // A text 30 wide reserves 50; one 10 wide would give 30 and is raised to 44.
  return std::max(QFontMetricsF(accessoryFont(font())).horizontalAdvance(*accessory_) + 20, 44.0);
}

QRectF PickerRow::titleRect() const {
  const double h = QFontMetricsF(font()).height();
  // A row 296 wide with no text accessory leaves 296 - 44 - 32 = 220 for the title. A row too
  // narrow for both gets a title width of 0, not a negative one.
  return {kTitleLeft, (height() - h) / 2, std::max(width() - kTitleLeft - accessoryWidth(), 0.0), h};
}

void PickerRow::paintBackground(QPainter& painter) const {
  const QRectF shape = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double alpha = visualState().fillOpacity();
  if (alpha > 0) {
    QPainterPath path;
    path.addRoundedRect(shape, 10, 10);
    // label() multiplies its argument by 0.85, so dividing first cancels that out: an opacity of
    // 0.13 is passed as about 0.153 and painted as 0.13.
    painter.fillPath(path, look_.label(alpha / 0.85));
  }
  if (chosen_ && isEnabled() && look_.increasedContrast) {
    QColor stroke = look_.label();
    stroke.setAlphaF(0.38f);
    painter.save();
    painter.setPen(QPen(stroke, 1));
    painter.drawRoundedRect(shape, 10, 10);
    painter.restore();
  }
}

void PickerRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintBackground(painter);
  const QColor symbolInk = isEnabled() ? look_.secondaryLabel() : look_.tertiaryLabel();
  const double middle = height() / 2.0;
  // The symbol's box is centred on x 22 and spans 13 to 31, clear of the title at 44.
  if (!symbol_.isEmpty()) paintSymbol(painter, symbol_, QRectF(22 - 9, middle - 9, 18, 18), symbolInk);

  painter.setFont(font());
  painter.setPen(isEnabled() ? look_.label() : look_.tertiaryLabel());
  const QRectF title = titleRect();
  painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, title.width()));

  const double accessory = accessoryWidth();
  if (accessoryIsText()) {
    painter.setFont(accessoryFont(font()));
    painter.setPen(look_.secondaryLabel());
    // The text starts where the title's space ends and stops 8 short of the edge. With 50 reserved
    // in a row 296 wide, it runs from 246 to 288, which leaves 42 for a text 30 wide.
    painter.drawText(QRectF(width() - accessory, middle - 7, accessory - 8, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     *accessory_);
  } else if (chosen_ || accessory_) {
    painter.setOpacity(0.5);
    // A chosen row that has a symbol accessory keeps that symbol; the return mark stands in only
    // when there is no accessory.
    paintSymbol(painter, accessory_.value_or(QStringLiteral("return")), QRectF(width() - 28, middle - 6, 13, 12),
                symbolInk);
  }
}

void PickerRow::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  if (!isEnabled() || !isVisible()) return;
  setHovered(rect().contains(event->position().toPoint()));
}

void PickerRow::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  setHovered(false);
}

bool PickerRow::event(QEvent* event) {
  if (windowActivationChanged(*event) && !isActiveWindow()) setHovered(false);
  return QAbstractButton::event(event);
}

void PickerRow::changeEvent(QEvent* event) {
  QAbstractButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && !isEnabled()) setHovered(false);
  // setHovered repaints only when the flag changes, so this covers a row that was not hovered and
  // one that is being enabled.
  if (event->type() == QEvent::EnabledChange) update();
}

void PickerRow::hideEvent(QHideEvent* event) {
  QAbstractButton::hideEvent(event);
  setHovered(false);
}

} // namespace velmora
