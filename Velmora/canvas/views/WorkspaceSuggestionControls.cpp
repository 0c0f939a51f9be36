/*
 * Shows how many suggestions wait and whether discovery has failed, in two small widgets that hold
 * no copy of either fact. Each keeps a guarded pointer to a WorkspaceDiscovery and one connection
 * to its changed signal, and refresh() reads the discovery again to decide what to show and
 * whether to be visible. Clicks run the other way, as calls on the discovery; the handlers touch
 * no label themselves.
 */
#include "Velmora/canvas/views/WorkspaceSuggestionControls.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/controls/look/ControlSurface.h"
#include "Velmora/controls/look/PlainLabel.h"
#include "Velmora/controls/look/SymbolCatalog.h"
#include "Velmora/intelligence/WorkspaceDiscovery.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Only 1 is singular, so 0 would read "0 suggestions". The visible label and the accessible name
// both take their noun here and so agree.
QString suggestionNoun(int count) {
  return count == 1 ? QStringLiteral("suggestion") : QStringLiteral("suggestions");
}

// ControlButton's constructor sets its own 13 pixel font, so this runs after construction, and
// before sizeHint() is read for a fixed size.
void setLabelFont(QWidget* widget, QFont::Weight weight) {
  QFont font = widget->font();
  font.setPixelSize(12);
  font.setWeight(weight);
  widget->setFont(font);
}

} // namespace

QString suggestionCountLabel(int count) {
  return QString::number(count) + QLatin1Char(' ') + suggestionNoun(count);
}

QString suggestionCountAccessibleName(int count) {
  return QStringLiteral("Show ") + QString::number(count) + QStringLiteral(" related ") + suggestionNoun(count) +
         QStringLiteral(" on canvas");
}

// ---- the toolbar's count ----

WorkspaceSuggestionsControl::WorkspaceSuggestionsControl(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  ControlButton::Style style;
  style.emphasis = ControlEmphasis::quiet;
  style.cornerRadius = 8;
  style.textPadding = 10;
  button_ = new ControlButton(style, this);
  button_->setObjectName(QStringLiteral("workspace-suggestions"));
  setLabelFont(button_, QFont::Medium);
  button_->setToolTip(QStringLiteral("Review related writing on this canvas. Add only what you want to keep."));
  row->addWidget(button_);
  connect(button_, &ControlButton::clicked, this, [this] {
    // The owner's callback runs first, so its preparation is done when the suggestions are
    // revealed. discovery_ is tested after it, and so reads null if the callback led to the
    // discovery's end.
    if (willReveal_) willReveal_();
    if (discovery_) discovery_->reveal();
  });
  refresh();
}

void WorkspaceSuggestionsControl::setDiscovery(WorkspaceDiscovery* discovery) {
  if (discovery == discovery_) return;
  // Without this a replaced discovery would go on refreshing the widget. Before the first
  // discovery changed_ is empty, and disconnecting it does nothing.
  disconnect(changed_);
  discovery_ = discovery;
  if (discovery) changed_ = connect(discovery, &WorkspaceDiscovery::changed, this, [this] { refresh(); });
  refresh();
}

void WorkspaceSuggestionsControl::setAppearance(Appearance appearance) {
  button_->setAppearance(appearance);
}

void WorkspaceSuggestionsControl::refresh() {
  // The guarded pointer turns null when the discovery is destroyed, so a lost discovery counts as
  // 0, like none at all.
  const int count = discovery_ ? int(discovery_->pending().size()) : 0;
  setVisible(count > 0);
  if (count == 0) return;
  button_->setText(suggestionCountLabel(count));
  button_->setAccessibleName(suggestionCountAccessibleName(count));
  // The fixed size has to follow each new text: "10 suggestions" is wider than "9 suggestions".
  button_->setFixedSize(button_->sizeHint());
}

// ---- the failure status ----

WorkspaceSuggestionStatus::WorkspaceSuggestionStatus(Appearance appearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance) {
  setObjectName(QStringLiteral("workspace-suggestion-status"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 6, 6);
  row->setSpacing(8);

  message_ = new QLabel(QStringLiteral("Suggestions unavailable"), this);
  message_->setTextFormat(Qt::PlainText);
  setLabelFont(message_, QFont::Normal);

  ControlButton::Style retryStyle;
  retryStyle.emphasis = ControlEmphasis::secondary;
  retryStyle.compact = true;
  retryStyle.textPadding = 8;
  retryStyle.cornerRadius = 10;
  retry_ = new ControlButton(retryStyle, this);
  retry_->setText(QStringLiteral("Retry"));
  setLabelFont(retry_, QFont::Medium);
  // Measured once, after text and font are both set, since neither changes later.
  retry_->setFixedSize(retry_->sizeHint());

  ControlButton::Style dismissStyle;
  dismissStyle.iconOnly = true;
  dismissStyle.compact = true;
  dismissStyle.cornerRadius = 10;
  dismissStyle.iconSize = 11;
  dismiss_ = new ControlButton(dismissStyle, this);
  dismiss_->setFixedSize(28, 28);
  dismiss_->setAccessibleName(QStringLiteral("Dismiss suggestions message"));
  dismiss_->setToolTip(QStringLiteral("Dismiss"));

  row->addWidget(message_);
  row->addWidget(retry_);
  row->addWidget(dismiss_);
  connect(retry_, &ControlButton::clicked, this, [this] {
    if (discovery_) discovery_->retry();
  });
  connect(dismiss_, &ControlButton::clicked, this, [this] {
    if (discovery_) discovery_->dismissFailure();
  });
  // The initialiser list stored only the appearance. This call colours the children and gives the
  // dismiss button its icon, so all three must exist by now.
  setAppearance(appearance);
  refresh();
}

void WorkspaceSuggestionStatus::setDiscovery(WorkspaceDiscovery* discovery) {
  if (discovery == discovery_) return;
  disconnect(changed_);
  discovery_ = discovery;
  if (discovery) changed_ = connect(discovery, &WorkspaceDiscovery::changed, this, [this] { refresh(); });
  refresh();
}

void WorkspaceSuggestionStatus::setAppearance(Appearance appearance) {
  appearance_ = appearance;
  QPalette palette = message_->palette();
  palette.setColor(QPalette::WindowText, secondaryLabelColor(appearance));
  message_->setPalette(palette);
  retry_->setAppearance(appearance);
  dismiss_->setAppearance(appearance);
  // The ink is handed over when the icon is made, so a new appearance needs a new icon.
  dismiss_->setIcon(symbolIcon(QStringLiteral("xmark"), primaryLabelColor(appearance)));
  update();
}

void WorkspaceSuggestionStatus::refresh() {
  const std::optional<QString> failure = discovery_ ? discovery_->failure() : std::nullopt;
  // The failure text passes through plainToolTip so that any markup in it shows as typed; without
  // a failure the old tip is cleared.
  message_->setToolTip(failure ? plainToolTip(*failure) : QString());
  const bool shown = failure.has_value();
  // Sized before it is shown, then raised above its sibling widgets.
  if (shown) adjustSize();
  setVisible(shown);
  if (shown) raise();
}

void WorkspaceSuggestionStatus::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half a pixel in, the 1 pixel edge stays whole: at width 200 the path runs from 0.5 to 199.5
  // and its stroke covers 0 to 200.
  const QRectF plate = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(plate, 11, 11);
  painter.fillPath(shape, paletteColor(PaletteColor::floating, appearance_));
  QColor edge = primaryLabelColor(appearance_);
  edge.setAlphaF(0.07F);
  painter.setPen(QPen(edge, 1));
  painter.drawPath(shape);
}

} // namespace velmora
