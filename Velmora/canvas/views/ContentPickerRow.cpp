/*
 * Draws one search result as a button whose height follows its wrapped title. textWidth() is the
 * measure shared by height, wrapping, eliding and painting, so what is laid out is what is drawn.
 * The setters ignore an unchanged value and otherwise renew the accessible text and repaint.
 * Pointer events start and end the hover fade, and followLiveness() cuts it short when the row is
 * disabled or its window goes inactive.
 */
#include "Velmora/canvas/views/ContentPickerRow.h"

#include "Velmora/controls/look/ControlAccessibility.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/HoverFade.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/controls/look/WindowActivation.h"
#include "Velmora/controls/look/WrappedLines.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {

// Counted in heightForWidth() and again in paintEvent(); both must use it or the source line would
// leave the row's measured height.
constexpr int kLineGap = 4;
constexpr double kTertiary = 0.3;

QFont rowFont(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

} // namespace

ContentPickerRow::ContentPickerRow(ContentCandidate candidate, QString action, Appearance appearance, QWidget* parent)
    : QAbstractButton(parent),
      candidate_(std::move(candidate)),
      action_(std::move(action)),
      appearance_(appearance),
      titleFont_(rowFont(font(), 12)),
      sourceFont_(rowFont(font(), 11)),
      actionFont_(rowFont(font(), 11)),
      hoverFade_(new HoverFade(*this)) {
  setObjectName(QStringLiteral("content-picker-result-") + candidate_.id());
  // The search field keeps the keyboard; the rows answer the pointer.
  setFocusPolicy(Qt::NoFocus);
  // The fixed vertical policy keeps the layout from stretching rows, so spare room goes to the
  // stretch below them.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  describe();
}

void ContentPickerRow::setAction(const QString& action) {
  // The picker sets the label on its rows at each refresh. Leaving early spares them a new layout
  // each time.
  if (action == action_) return;
  action_ = action;
  describe();
  // The label takes its width from the title, so a longer one can push the title onto a second
  // line and make the row taller.
  updateGeometry();
  update();
}

void ContentPickerRow::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  describe();
  // The highlight changes only colours, so no new geometry is asked for.
  update();
}

// Read as the row reads: the title, where it is from, and what choosing it does.
void ContentPickerRow::describe() {
  QStringList parts{candidate_.title};
  if (candidate_.source) parts << QStringLiteral("In ") + *candidate_.source;
  parts << action_;
  setAccessibleName(parts.join(QStringLiteral(", ")));
  setAccessibleDescription(selected_ ? QStringLiteral("Selected") : QString());
}

// What is left for the text once both paddings, the symbol, two gaps and the action label are
// taken off. At width 296 with a label 24 wide: 296 - 18 - 18 - 20 - 24 = 216. The floor of 1
// keeps a very narrow row from passing a zero or negative width on.
int ContentPickerRow::textWidth(int width) const {
  const int action = QFontMetrics(actionFont_).horizontalAdvance(action_);
  return std::max(1, width - 2 * kPadding - kSymbolWidth - 2 * kGap - action);
}

QStringList ContentPickerRow::titleLinesAt(int width) const {
  return wrappedLines(candidate_.title, titleFont_, textWidth(width), 2);
}

QStringList ContentPickerRow::titleLines() const {
  return titleLinesAt(width());
}

QString ContentPickerRow::sourceLine() const {
  if (!candidate_.source) return {};
  return QFontMetrics(sourceFont_)
      .elidedText(QStringLiteral("In ") + *candidate_.source, Qt::ElideRight, textWidth(width()));
}

// The tallest of the text, the label and the symbol decides. With line spacings of 15 and 13, two
// title lines and a source give 30 + 4 + 13 = 47, so the row is 65 high. One line without a source
// gives 15, the symbol's 18 wins, and the row is 36. An empty title still counts as one line.
int ContentPickerRow::heightForWidth(int width) const {
  const int title =
      static_cast<int>(std::max<qsizetype>(1, titleLinesAt(width).size())) * QFontMetrics(titleFont_).lineSpacing();
  const int source = candidate_.source ? kLineGap + QFontMetrics(sourceFont_).lineSpacing() : 0;
  const int content = std::max({title + source, QFontMetrics(actionFont_).lineSpacing(), kSymbolWidth});
  return 2 * kPadding + content;
}

QSize ContentPickerRow::sizeHint() const {
  // The fixed width serves only while the row has none of its own.
  const int width = this->width() > 0 ? this->width() : 296;
  return {width, heightForWidth(width)};
}

QSize ContentPickerRow::minimumSizeHint() const {
  // A minimum width of 0 lets the list narrow the row freely; the text then wraps and elides
  // instead.
  return {0, heightForWidth(std::max(width(), 1))};
}

void ContentPickerRow::resizeEvent(QResizeEvent* event) {
  // The test below compares the new height with the one wanted, so no further layout is requested
  // once they agree and the resizing settles.
  QAbstractButton::resizeEvent(event);
  // A narrower row may wrap the title onto its second line.
  if (height() != heightForWidth(width())) updateGeometry();
}

QString ContentPickerRow::symbolName() const {
  return candidate_.ref.isBlock() ? QStringLiteral("text.quote") : QStringLiteral("doc.text");
}

QRectF ContentPickerRow::symbolRect() const {
  const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  // A 16-point drawing in the 18-point frame: 1 in from the left, and 8 above and below the row's
  // middle.
  return {inner.left() + 1.0, inner.center().y() - 8.0, 16, 16};
}

void ContentPickerRow::paintEvent(QPaintEvent*) {
  SurfaceInput input;
  input.selected = selected_;
  input.pressed = isDown();
  input.enabled = isEnabled();
  input.windowActive = window() && window()->isActiveWindow();
  input.focusRing = false;
  input.appearance = appearance_;
  SurfaceInput hovered = input;
  hovered.hovered = true;
  // Both looks are worked out and mixed by the fade's progress, so a selected or pressed row also
  // eases into its hover state.
  const SurfaceLook look = blendedLook(surfaceLook(input), surfaceLook(hovered), hoverFade_->progress());

  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (look.fill.alpha() > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.fill);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const double opacity = isEnabled() ? 1.0 : 0.38;
  const QRect inner = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
  const int middle = inner.center().y();

  // The symbol, in the tertiary colour, centred in its frame: the same
  // drawings as the editor's pickers use for passages and thoughts.
  painter.setOpacity(opacity);
  paintSymbol(painter, symbolName(), symbolRect(), secondaryLabelColor(appearance_, kTertiary));
  // Set back because the text colours below carry the dimming in their own alpha. Left on, a
  // disabled row's title would be dimmed twice, 0.38 × 0.38, or about 0.14.
  painter.setOpacity(1);

  QColor ink = primaryLabelColor(appearance_);
  ink.setAlphaF(static_cast<float>(ink.alphaF() * opacity));
  const int left = inner.left() + kSymbolWidth + kGap;
  const int width = textWidth(this->width());
  const QStringList lines = titleLines();
  const QString source = sourceLine();
  const int titleLine = QFontMetrics(titleFont_).lineSpacing();
  const int sourceLineHeight = QFontMetrics(sourceFont_).lineSpacing();
  const int textHeight =
      static_cast<int>(lines.size()) * titleLine + (source.isEmpty() ? 0 : kLineGap + sourceLineHeight);
  // Centres the text block as a whole. In a row 65 high the middle is 32 and a block of 47 starts
  // at 32 - 23 = 9, exactly the padding; a shorter block sits lower.
  int y = middle - textHeight / 2;
  painter.setPen(ink);
  painter.setFont(titleFont_);
  for (const QString& line : lines) {
    painter.drawText(QRect(left, y, width, titleLine), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += titleLine;
  }
  if (!source.isEmpty()) {
    painter.setPen(secondaryLabelColor(appearance_, kTertiary * opacity));
    painter.setFont(sourceFont_);
    painter.drawText(QRect(left, y + kLineGap, width, sourceLineHeight), Qt::AlignLeft | Qt::AlignVCenter, source);
  }

  painter.setPen(secondaryLabelColor(appearance_, 0.55 * opacity));
  painter.setFont(actionFont_);
  // QRect::right() is one less than the true edge, hence the 1 added to reach the end of the inner
  // area.
  painter.drawText(QRect(left + width + kGap, inner.top(), inner.right() + 1 - (left + width + kGap), inner.height()),
                   Qt::AlignRight | Qt::AlignVCenter, action_);
}

void ContentPickerRow::enterEvent(QEnterEvent* event) {
  // A disabled row, or one in an inactive window, gets no hover when the pointer enters.
  const bool live = isEnabled() && window() && window()->isActiveWindow();
  hoverFade_->set(live, !controlAccessibility(*this).reduceMotion);
  QAbstractButton::enterEvent(event);
}

void ContentPickerRow::leaveEvent(QEvent* event) {
  // Ends the hover whatever the row's state, so none is left behind if the row changed under the
  // pointer.
  hoverFade_->set(false, !controlAccessibility(*this).reduceMotion);
  QAbstractButton::leaveEvent(event);
}

bool ContentPickerRow::event(QEvent* event) {
  if (windowActivationChanged(*event)) followLiveness();
  return QAbstractButton::event(event);
}

void ContentPickerRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) followLiveness();
  QAbstractButton::changeEvent(event);
}

// Only ends a hover. A row that becomes live again under a resting pointer stays plain until the
// pointer enters it anew.
void ContentPickerRow::followLiveness() {
  // Hover ends at once when the window stops being active or the row is
  // disabled.
  if (!isEnabled() || !(window() && window()->isActiveWindow())) hoverFade_->set(false, false);
  update();
}

} // namespace velmora
