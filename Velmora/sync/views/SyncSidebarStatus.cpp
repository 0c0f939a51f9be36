/*
 * Turns the controller's optional sidebar notice into the button's icon, text, accessible name and
 * tooltip, or hides the widget when there is none. The constructor connects follow() to the
 * controller's changes and also calls it once, so the row is right before the first signal.
 * follow() compares the notice with the last one applied and stops when nothing differs. New
 * content, showing, moving and resizing all lead to sayPlaceSoon(), which merges them into one
 * deferred log line about the button's position.
 */
#include "Velmora/sync/views/SyncSidebarStatus.h"

#include "Velmora/controls/ControlButton.h"
#include "Velmora/sync/views/SyncSymbols.h"

#include "core/foundation/NextTurn.h"

#include <QLoggingCategory>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Starts at warning level, so the info lines about the row's place appear only once logging rules
// enable them for this category.
Q_LOGGING_CATEGORY(sidebarSyncLog, "velmora.window", QtWarningMsg)

constexpr int kRowHeight = 36;
const QColor kNoticeOrange(255, 149, 0);

} // namespace

namespace SyncSidebarTexts {

QString title(const SyncSidebarNotice& notice) {
  switch (notice.kind) {
  case SyncSidebarNotice::Kind::review:
    // A count of 1 gives "Review 1 synced edit", a count of 3 "Review 3 synced edits".
    return QStringLiteral("Review %1 synced edit%2").arg(notice.reviewCount).arg(notice.reviewCount == 1 ? "" : "s");
  case SyncSidebarNotice::Kind::reconnect: return QStringLiteral("Reconnect sync");
  case SyncSidebarNotice::Kind::attention: return QStringLiteral("Sync needs attention");
  }
  return {};
}

QString help(const SyncSidebarNotice& notice) {
  switch (notice.kind) {
  case SyncSidebarNotice::Kind::review:
    return QStringLiteral("Open Account settings to review saved versions of your writing");
  case SyncSidebarNotice::Kind::reconnect: return QStringLiteral("Open Account settings to reconnect this computer");
  case SyncSidebarNotice::Kind::attention: return QStringLiteral("Open Account settings to see the sync issue");
  }
  return {};
}

} // namespace SyncSidebarTexts

SyncSidebarStatus::SyncSidebarStatus(SyncController& sync, std::function<void()> action, Appearance appearance,
                                     QWidget* parent)
    : QWidget(parent), sync_(sync), action_(std::move(action)), appearance_(appearance) {
  setObjectName(QStringLiteral("sync-sidebar-status"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  ControlButton::Style style;
  style.emphasis = ControlEmphasis::quiet;
  style.cornerRadius = 10;
  style.iconSize = 17;
  style.textPadding = 11;
  style.symbolGap = 10;
  button_ = new ControlButton(style, this);
  button_->setAppearance(appearance);
  QFont font = button_->font();
  font.setPixelSize(13);
  font.setWeight(QFont::Normal);
  button_->setFont(font);
  button_->setFixedHeight(kRowHeight);
  button_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  column->addWidget(button_);
  // An empty action is allowed; a click then does nothing.
  connect(button_, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
  connect(&sync_, &SyncController::changed, this, &SyncSidebarStatus::follow);
  follow();
}

void SyncSidebarStatus::follow() {
  const std::optional<SyncSidebarNotice> notice = sync_.sidebarNotice();
  // shown_ starts out empty, so without followed_ a first call with no notice would count as
  // unchanged and the row would not be hidden.
  if (followed_ && notice == shown_) return;
  followed_ = true;
  shown_ = notice;
  setVisible(notice.has_value());
  if (!notice) {
    if (!saidPlace_.isEmpty()) qCInfo(sidebarSyncLog, "sidebar sync row gone");
    // Forgetting the place lets a row that returns to the same spot be logged again.
    saidPlace_.clear();
    return;
  }
  const QString title = SyncSidebarTexts::title(*notice);
  const SyncSymbol symbol =
      notice->kind == SyncSidebarNotice::Kind::review ? SyncSymbol::versions : SyncSymbol::exclamationCircle;
  button_->setIcon(syncSymbol(symbol, kNoticeOrange));
  button_->setText(title);
  button_->setAccessibleName(title);
  button_->setToolTip(SyncSidebarTexts::help(*notice));
  sayPlaceSoon();
}

void SyncSidebarStatus::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  sayPlaceSoon();
}

void SyncSidebarStatus::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  sayPlaceSoon();
}

void SyncSidebarStatus::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  sayPlaceSoon();
}

void SyncSidebarStatus::sayPlaceSoon() {
  // One pending call is enough for a burst of moves and resizes, since the place is read when that
  // call runs.
  if (!sidebarSyncLog().isInfoEnabled() || placeDue_) return;
  placeDue_ = true;
  onNextTurn(this, [this] {
    placeDue_ = false;
    // The row may have been hidden or scrolled out of sight since the call was queued.
    if (!isVisible() || button_->visibleRegion().isEmpty()) return;
    // Aims at the middle of the part that shows, not of the whole button: with just the top 20 of
    // its 36 pixels unclipped, the point is at y 9 in the button instead of 17.
    const QPoint centre = button_->mapTo(window(), button_->visibleRegion().boundingRect().center());
    const QString place = QStringLiteral("sidebar sync row \"%1\" at %2,%3 in the window")
                              .arg(button_->text())
                              .arg(centre.x())
                              .arg(centre.y());
    if (place == saidPlace_) return;
    saidPlace_ = place;
    qCInfo(sidebarSyncLog).noquote() << place;
  });
}

} // namespace velmora
