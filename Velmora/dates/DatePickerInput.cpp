/*
 * Draws the box, symbol and outline around a frameless line edit, which does the editing. The line
 * edit has the keyboard focus while this widget paints the ring, so focus changes are watched
 * through an event filter. place() sets the child geometry on a resize and whenever the clear
 * action changes.
 */
#include "Velmora/dates/DatePickerInput.h"

#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/dates/DateControlLook.h"

#include "core/foundation/NextTurn.h"

#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace velmora {

namespace look = DateControlLook;

DatePickerInput::DatePickerInput(const QString& placeholder, const QString& symbol, QWidget* parent)
    : QWidget(parent), symbol_(symbol) {
  field_ = new QLineEdit(this);
  field_->setPlaceholderText(placeholder);
  field_->setFrame(false);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  QFont font = field_->font();
  font.setPixelSize(13);
  field_->setFont(font);
  // The field must be see-through, as the box behind it is painted by this widget.
  field_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
  field_->installEventFilter(this);
  clear_ = new QToolButton(this);
  clear_->setText(QStringLiteral("\u00d7"));
  clear_->setAutoRaise(true);
  clear_->setAccessibleName(QStringLiteral("Clear date"));
  clear_->setToolTip(QStringLiteral("Clear date"));
  clear_->hide();
  connect(clear_, &QToolButton::clicked, this, &DatePickerInput::clearDate);
  // Giving focus to the input, from code or by Tab, lands in the field.
  setFocusProxy(field_);
  setMinimumHeight(32);
}

void DatePickerInput::setInvalid(bool invalid) {
  if (invalid_ == invalid) return;
  invalid_ = invalid;
  update();
}

void DatePickerInput::setClearAction(std::function<void()> action) {
  clearAction_ = std::move(action);
  // Having an action or not changes the field's width, so the children are placed again.
  place();
}

void DatePickerInput::clearDate() {
  // Needed because callers can reach this without the button, whose own enabled state would not
  // stop them.
  if (!field_->isEnabled()) return;
  if (clearAction_) clearAction_();
  field_->setFocus(Qt::OtherFocusReason);
}

void DatePickerInput::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  QPalette palette = field_->palette();
  palette.setColor(QPalette::Text, look::label(appearance));
  palette.setColor(QPalette::PlaceholderText, look::tertiaryLabel(appearance));
  field_->setPalette(palette);
  update();
}

void DatePickerInput::place() {
  const int leading = !symbol_.isEmpty() ? 34 : 10;
  const int trailing = clearAction_ ? 32 : 10;
  const int middle = height() / 2;
  // In a box 288 wide with a symbol the field gets 288 - 34 - 10 = 244 pixels, or 222 with a clear
  // action. It then ends at 256, four pixels before the button. The lower bound of zero covers a
  // box narrower than its margins.
  field_->setGeometry(leading, middle - 9, std::max(0, width() - leading - trailing), 19);
  clear_->setGeometry(width() - 28, middle - 12, 24, 24);
}

void DatePickerInput::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

void DatePickerInput::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  painter.setPen(Qt::NoPen);
  painter.setBrush(paletteColor(PaletteColor::inset, appearance_));
  painter.drawRoundedRect(box, 8, 8);
  if (!symbol_.isEmpty()) {
    QColor ink = look::secondaryLabel(appearance_);
    ink.setAlphaF(static_cast<float>(ink.alphaF() * (field_->isEnabled() ? 1.0 : 0.5)));
    paintSymbol(painter, symbol_, QRectF(10, height() / 2.0 - 8, 16, 16), ink);
  }
  const bool active = window() && window()->isActiveWindow();
  // The focus ring replaces the invalid outline; the orange one returns when the field or its
  // window loses the keyboard.
  if (field_->hasFocus() && active && field_->isEnabled()) {
    painter.setPen(QPen(look::focusRing(appearance_), 2));
  } else if (invalid_) {
    painter.setPen(QPen(look::orange(appearance_), 1));
  } else {
    return;
  }
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(box, 8, 8);
}

void DatePickerInput::mousePressEvent(QMouseEvent* event) {
  if (field_->isEnabled()) field_->setFocus(Qt::MouseFocusReason);
  // Accepting keeps the press from reaching the widgets behind the input.
  event->accept();
}

void DatePickerInput::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!autofocus_ || focusedOnAppearance_) return;
  // Set before the focus actually moves, so hiding and showing the input again does not take the
  // keyboard a second time.
  focusedOnAppearance_ = true;
  // Focus waits until the showing is over, and the guarded pointer covers an input destroyed in
  // between.
  onNextTurn(this, [input = QPointer<DatePickerInput>(this)] {
    if (input && input->window()) input->field_->setFocus(Qt::OtherFocusReason);
  });
}

bool DatePickerInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}

DatePickerCheckbox::DatePickerCheckbox(const QString& title, QWidget* parent) : QCheckBox(title, parent) {
  QFont font = this->font();
  font.setPixelSize(13);
  setFont(font);
  setAccessibleName(title);
  // A button's default focus policy comes from the platform style, so it is set here to accept
  // both Tab and clicks.
  setFocusPolicy(Qt::StrongFocus);
}

} // namespace velmora
