/*
 * Builds a centred header column, two kinds of rows in which one option is chosen, and a filter
 * field. In a choice row a click runs setSelection(), which stores the index, has the subclass's
 * restyle() update the buttons and emits selectionChanged() only on a real change; the
 * constructors store the index directly and so emit nothing. The filter field wraps a QLineEdit
 * and watches it through an event filter, which tracks input-method composition, hands some keys
 * to the owner's callbacks and reports focus.
 */
#include "Velmora/controls/PageChrome.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/ControlAccessibility.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/SymbolCatalog.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmora {

namespace {

QColor secondaryLabel(Appearance appearance) {
  QColor color = primaryLabelColor(appearance);
  color.setAlphaF(0.5F);
  return color;
}

} // namespace

// ---- header ----

PageHeader::PageHeader(int contentWidth, QWidget* parent) : QWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(24, 20, 24, 18);
  content_ = new QWidget(this);
  content_->setMaximumWidth(contentWidth);
  content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* stack = new QVBoxLayout(content_);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(16);
  // The block takes the width up to its maximum; what is left goes to both
  // sides alike. (An alignment would shrink it to its items' width.)
  outer->addStretch(0);
  outer->addWidget(content_, 1);
  outer->addStretch(0);
}

void PageHeader::addItem(QWidget* item) {
  // The alignment keeps the item at its own width on the left; addFullWidthItem() leaves it out,
  // so its item fills the block.
  static_cast<QVBoxLayout*>(content_->layout())->addWidget(item, 0, Qt::AlignLeft);
}

void PageHeader::addFullWidthItem(QWidget* item) {
  static_cast<QVBoxLayout*>(content_->layout())->addWidget(item);
}

// ---- tabs and segments ----

void PageChoiceRow::setSelection(int index) {
  // -1 means that nothing is selected; an index outside the row is ignored and the old selection
  // stays.
  if (index < -1 || index >= count()) return;
  const bool changed = index != selection_;
  // Stored before the signal goes out, so a slot that asks for the selection, or sets another one,
  // already finds the new state.
  selection_ = index;
  restyle();
  update();
  if (changed) Q_EMIT selectionChanged(index);
}

void PageChoiceRow::addOption(ControlButton* button, const QString& text, int index, QLayout* row) {
  button->setText(text);
  button->setAccessibleName(text);
  button->setAppearance(appearance_);
  // The index is captured once and must match the button's place in buttons_, so options have to
  // be added in order from 0.
  connect(button, &ControlButton::clicked, this, [this, index] { setSelection(index); });
  buttons_.push_back(button);
  row->addWidget(button);
}

PageTabs::PageTabs(const QStringList& options, int selection, Appearance appearance, QWidget* parent)
    : PageChoiceRow(appearance, parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 6);
  row->setSpacing(4);
  for (int i = 0; i < options.size(); ++i) {
    ControlButton::Style style;
    style.cornerRadius = 8;
    auto* button = new ControlButton(style, this);
    addOption(button, options[i], i, row);
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    // Measured after the font is set, because the advance depends on it. The extra 24 px are 12 on
    // each side, the same inset the underline uses in paintEvent().
    button->setFixedSize(button->fontMetrics().horizontalAdvance(options[i]) + 24, 32);
    button->setObjectName(QStringLiteral("page-tab-") + options[i]);
  }
  selection_ = selection;
  // Called here and not in the base constructor, where the virtual call would not reach this class
  // and no buttons would exist yet.
  restyle();
}

void PageTabs::restyle() {
  for (int i = 0; i < count(); ++i) {
    // Only the colour changes with the selection, so the sizes fixed in the constructor stay
    // right.
    const QColor tint = i == selection_ ? primaryLabelColor(appearance_) : secondaryLabel(appearance_);
    option(i)->setTint(tint);
  }
}

void PageTabs::paintEvent(QPaintEvent*) {
  // The constructor takes its index unchecked, so this test keeps option() within range; with -1
  // no underline is drawn.
  if (selection_ < 0 || selection_ >= count()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect tab = option(selection_)->geometry();
  QColor color = primaryLabelColor(appearance_);
  color.setAlphaF(static_cast<float>(underlineOpacity(selection_)));
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  // For a tab at x 100, 80 wide, the line starts at 112 and is 56 long. For a 32 px tab at y 0,
  // bottom() is 31, so the line covers 35 to 37, within the 6 px margin the row keeps below the
  // tabs.
  painter.drawRoundedRect(QRectF(tab.left() + 12, tab.bottom() + 4, tab.width() - 24, 2), 1, 1);
}

PageSegments::PageSegments(const QStringList& options, int selection, Appearance appearance, QWidget* parent)
    : PageChoiceRow(appearance, parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(3, 3, 3, 3);
  row->setSpacing(3);
  for (int i = 0; i < options.size(); ++i) {
    ControlButton::Style style;
    style.cornerRadius = 8;
    style.raisedSelection = true;
    addOption(new ControlButton(style, this), options[i], i, row);
  }
  selection_ = selection;
  restyle();
}

void PageSegments::restyle() {
  for (int i = 0; i < count(); ++i) {
    ControlButton* button = option(i);
    const bool selected = i == selection_;
    button->setSelected(selected);
    QFont font = button->font();
    font.setPixelSize(13);
    font.setWeight(selected ? QFont::Medium : QFont::Normal);
    button->setFont(font);
    // The selected segment's heavier weight changes the advance of its text, so the width is
    // measured again after each change of font.
    button->setFixedSize(button->fontMetrics().horizontalAdvance(button->text()) + 26, 30);
    // Tells assistive technology what the raised look and the weight show only to the eye.
    button->setAccessibleDescription(selected ? QStringLiteral("Selected") : QString());
  }
}

void PageSegments::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath plate;
  plate.addRoundedRect(QRectF(rect()), 11, 11);
  painter.fillPath(plate, paletteColor(PaletteColor::inset, appearance_));
}

// ---- filter field ----

std::optional<FilterBorder> pageFilterBorder(bool editing, bool windowActive, bool enabled, bool increasedContrast,
                                             Appearance appearance, const QColor& focus) {
  // The focus border wins over the contrast outline. A field being edited in an inactive window
  // falls through to the 1 px separator line under increased contrast, and otherwise has no
  // border.
  if (editing && windowActive && enabled) return FilterBorder{focus, 2};
  if (increasedContrast) return FilterBorder{separatorColor(appearance), 1};
  return std::nullopt;
}

PageFilterField::PageFilterField(const QString& placeholder, const QString& accessibilityName, Appearance appearance,
                                 QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
  setFixedHeight(32);
  field_ = new QLineEdit(this);
  field_->setFrame(false);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  field_->setStyleSheet(QStringLiteral("background: transparent;"));
  QFont font = field_->font();
  font.setPixelSize(13);
  field_->setFont(font);
  field_->setPlaceholderText(placeholder);
  field_->setAccessibleName(accessibilityName);
  field_->installEventFilter(this);

  clear_ = ControlButton::quiet(symbolIcon(QStringLiteral("xmark"), secondaryLabel(appearance)),
                                QStringLiteral("Clear filter"), this);
  clear_->setFixedSize(24, 24);
  clear_->hide();
  connect(clear_, &ControlButton::clicked, this, &PageFilterField::clearFilter);
  // Runs for typed, cleared and set text alike, so a text set through setText() is reported to the
  // owner as well.
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    Q_EMIT textChanged(text);
  });
}

void PageFilterField::setText(const QString& text) {
  // Replacing the text during a composition would disrupt it, so the call is dropped and the text
  // is not kept for later. Setting an equal text is skipped too, which leaves the cursor where it
  // is.
  if (field_->text() == text || composing_) return;
  field_->setText(text);
  clear_->setVisible(!text.isEmpty());
}

void PageFilterField::clearFilter() {
  if (!field_->isEnabled()) return;
  field_->clear();
  clear_->hide();
  field_->setFocus();
  update();
}

bool PageFilterField::eventFilter(QObject* watched, QEvent* event) {
  if (watched != field_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
  // A composition lasts as long as there is preedit text; committing or cancelling it sends an
  // empty one. The event still goes on to the field.
  case QEvent::InputMethod: composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty(); break;
  case QEvent::FocusIn:
  case QEvent::FocusOut:
    // Queued so that focus is read after the change has settled: losing and regaining it before
    // the call runs gives no report, because reportFocus() compares with the last state reported.
    QMetaObject::invokeMethod(this, &PageFilterField::reportFocus, Qt::QueuedConnection);
    update();
    break;
  case QEvent::KeyPress: {
    // While composing, these keys belong to the input method: Return may accept a candidate and
    // must not submit.
    if (composing_) break;
    auto* key = static_cast<QKeyEvent*>(event);
    // Shift and the keypad flag are not in this list, so Enter on the keypad still submits.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) break;
    switch (key->key()) {
    case Qt::Key_Up:
      // A key whose callback is not set falls through to the field's own handling.
      if (up) {
        up();
        return true;
      }
      break;
    case Qt::Key_Down:
      if (down) {
        down();
        return true;
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (submit) {
        submit();
        return true;
      }
      break;
    case Qt::Key_Escape:
      // Escape is consumed only when there is text to clear; on an empty field it goes on, so a
      // second press can act elsewhere.
      if (!field_->text().isEmpty()) {
        clearFilter();
        return true;
      }
      break;
    default: break;
    }
    break;
  }
  default: break;
  }
  return QWidget::eventFilter(watched, event);
}

void PageFilterField::reportFocus() {
  const bool focused = window() && field_->isEnabled() && field_->hasFocus();
  if (focused == reportedFocus_) return;
  reportedFocus_ = focused;
  if (focusChanged) focusChanged(focused);
}

void PageFilterField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int middle = height() / 2;
  // In a 200 px wide widget the field spans 32 to 168, right of the symbol, and the clear button
  // 172 to 196. Below 64 px the field's width stops at 0 instead of going negative.
  field_->setGeometry(32, middle - 9, std::max(0, width() - 64), 19);
  clear_->setGeometry(width() - 28, middle - 12, 24, 24);
}

void PageFilterField::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The 1 px inset leaves room for the 2 px focus border, half of which lies outside the path.
  const QRectF plate = QRectF(rect()).adjusted(1, 1, -1, -1);
  QPainterPath path;
  path.addRoundedRect(plate, 8, 8);
  painter.fillPath(path, paletteColor(PaletteColor::inset, appearance_));
  // The magnifying glass, at half strength while disabled.
  painter.setOpacity(field_->isEnabled() ? 1.0 : 0.5);
  const int middle = height() / 2;
  (void)paintSymbol(painter, QStringLiteral("magnifyingglass"), QRectF(10, middle - 7, 14, 14),
                    secondaryLabel(appearance_));
  // Restored so that the border is not dimmed together with the symbol.
  painter.setOpacity(1);
  if (const std::optional<FilterBorder> border = pageFilterBorder(
          field_->hasFocus(), window() && window()->isActiveWindow(), field_->isEnabled(),
          controlAccessibility(*this).increasedContrast, appearance_, palette().color(QPalette::Highlight))) {
    painter.setPen(QPen(border->color, border->width));
    painter.drawPath(path);
  }
}

void PageFilterField::mousePressEvent(QMouseEvent* event) {
  // A click on the plate around the inner field, such as on the symbol, starts editing too.
  if (field_->isEnabled()) field_->setFocus();
  event->accept();
}

void PageFilterField::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) clear_->setEnabled(isEnabled());
  QWidget::changeEvent(event);
}

} // namespace velmora
