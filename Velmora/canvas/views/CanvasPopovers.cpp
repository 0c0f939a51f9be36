#include "Velmora/canvas/views/CanvasPopovers.h"

#include "Velmora/controls/PopoverAnchor.h"

#include "Velmora/canvas/views/ConnectionsPopover.h"
#include "Velmora/canvas/views/ContentPicker.h"
#include "Velmora/store/AppStore.h"

#include "core/model/Availability.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QWidget>

namespace velmora {

namespace {
// Which pop-up shows and when it goes ("velmora.window.info=true").
Q_LOGGING_CATEGORY(popoverLog, "velmora.window", QtWarningMsg)
} // namespace

CanvasPopovers::CanvasPopovers(AppStore& store, OpeningContext opening, std::unique_ptr<RemovalAlertPresenter> alerts,
                               QObject* parent)
    : QObject(parent),
      store_(store),
      opening_(std::move(opening)),
      alerts_(std::move(alerts)),
      prompts_{*alerts_, opening_},
      catalog_(std::make_unique<ContentCatalogIndex>()) {}

CanvasPopovers::~CanvasPopovers() {
  // Nobody is told about a popover going with its owner.
  blockSignals(true);
  delete shown_.data();
}

void CanvasPopovers::toggleContentPicker(QWidget* anchor, Appearance appearance) {
  if (showsContentPicker() && anchor_ == anchor) {
    dismiss();
    return;
  }
  showContentPicker(anchor, appearance);
}

bool CanvasPopovers::showsContentPicker() const {
  return qobject_cast<ContentPicker*>(shown_.data()) != nullptr;
}

void CanvasPopovers::toggleConnections(QWidget* anchor, Appearance appearance) {
  const auto* shown = qobject_cast<ConnectionsPopover*>(shown_.data());
  if (shown && anchor_ == anchor && connectionsSubject() == shown->subject()) {
    dismiss();
    return;
  }
  showConnections(anchor, appearance);
}

bool CanvasPopovers::showsConnections() const {
  return qobject_cast<ConnectionsPopover*>(shown_.data()) != nullptr;
}

std::optional<ContentRef> CanvasPopovers::connectionsSubject() const {
  const Collection& library = store_.archive().collection;
  for (const std::optional<ContentRef>& candidate :
       {store_.interface().selectedCard, store_.workspace() ? store_.workspace()->center : std::nullopt,
        store_.archive().session.focused})
    if (candidate && isAvailable(library, *candidate)) return candidate;
  return std::nullopt;
}

void CanvasPopovers::showContentPicker(QWidget* anchor, Appearance appearance) {
  auto* picker = new ContentPicker(
      store_, *catalog_, prompts_, std::nullopt, [this] { dismiss(); }, {}, appearance, anchor->window());
  present(picker, anchor);
}

void CanvasPopovers::showConnections(QWidget* anchor, Appearance appearance) {
  const std::optional<ContentRef> subject = connectionsSubject();
  if (!subject) return;
  auto* popover = new ConnectionsPopover(
      store_, *catalog_, prompts_, *subject, [this] { dismiss(); }, appearance, anchor->window());
  present(popover, anchor);
}

void CanvasPopovers::present(QWidget* panel, QWidget* anchor) {
  dismiss();
  shown_ = panel;
  anchor_ = anchor;
  anchor->installEventFilter(this);
  anchorGone_ = connect(anchor, &QObject::destroyed, this, [this] { dismiss(); });
  focusBefore_ = QApplication::focusWidget();
  // Under the control that opened it, inside the window; a panel whose
  // content grows (the connections' "Connect writing" page) is measured and
  // placed again.
  (new PopoverAnchor(*panel, *anchor, std::nullopt, 6))->place();
  panel->show();
  panel->raise();
  qCInfo(popoverLog, "canvas pop-up shows %s",
         panel->objectName().isEmpty() ? "a panel" : qPrintable(panel->objectName()));
  Q_EMIT shownChanged();
}

void CanvasPopovers::dismiss() {
  if (!shown_) return;
  // The keyboard goes back to where it was when the pop-up opened (the
  // canvas, whose arrows and Tab move among the cards), unless the person
  // put it somewhere else meanwhile.
  const QWidget* focus = QApplication::focusWidget();
  if ((!focus || focus == shown_ || shown_->isAncestorOf(focus)) && focusBefore_ && focusBefore_->isVisible() &&
      focusBefore_->window() == shown_->window())
    focusBefore_->setFocus(Qt::PopupFocusReason);
  focusBefore_.clear();
  if (anchor_) anchor_->removeEventFilter(this);
  disconnect(anchorGone_);
  shown_->hide();
  qCInfo(popoverLog, "canvas pop-up closed");
  shown_->deleteLater();
  shown_.clear();
  anchor_.clear();
  Q_EMIT shownChanged();
}

bool CanvasPopovers::eventFilter(QObject* watched, QEvent* event) {
  // A window minimised hides its widgets too; the pop-up is there again
  // when the window comes back.
  if (watched == anchor_ && event->type() == QEvent::Hide && !event->spontaneous()) dismiss();
  return QObject::eventFilter(watched, event);
}

} // namespace velmora
