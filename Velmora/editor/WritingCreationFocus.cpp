/*
 * Buffers copies of input events in a queue and replays them into a text view once one for the
 * same store, reference and window can take the focus. The holder ends any earlier hand-off and
 * starts the new one; transfer() then runs on the next turn, after each event received here and
 * after each retry delay. Its outcome is a completed replay, a cancel or another retry. The
 * holder's pointer is the shared state that decides who may act, so both endings clear it before
 * the widget is deleted later.
 */
#include "Velmora/editor/WritingCreationFocus.h"

#include "Velmora/editor/BlockEditorCoordinator.h"
#include "Velmora/editor/BlockTextView.h"
#include "Velmora/store/AppStore.h"
#include "Velmora/store/DelayedCalls.h"

#include "core/foundation/NextTurn.h"
#include "core/model/Availability.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace velmora {

namespace {

constexpr std::chrono::milliseconds kRetry{10};

} // namespace

WritingCreationHandoffs::~WritingCreationHandoffs() {
  cancel();
}

// An earlier hand-off ends even when `window` is null and nothing replaces it. The holder's
// pointer is set before begin(), because transfer() does nothing for a widget the holder does not
// name.
WritingCreationFocus* WritingCreationHandoffs::begin(AppStore& store, QWidget* window, const ContentRef& ref,
                                                     std::vector<std::unique_ptr<QEvent>> typedBefore) {
  cancel();
  if (!window) return nullptr;
  auto* focus = new WritingCreationFocus(store, *this, window, ref, std::move(typedBefore));
  current_ = focus;
  focus->begin();
  return focus;
}

void WritingCreationHandoffs::cancel() {
  if (current_) current_->cancel();
  current_.clear();
}

WritingCreationFocus::WritingCreationFocus(AppStore& store, WritingCreationHandoffs& holder, QWidget* window,
                                           ContentRef ref, std::vector<std::unique_ptr<QEvent>> typedBefore)
    : QWidget(window),
      store_(&store),
      holder_(holder),
      window_(window),
      ref_(std::move(ref)),
      events_(std::move(typedBefore)) {
  setObjectName(QStringLiteral("writing-creation-focus"));
  setFixedSize(0, 0);
  setFocusPolicy(Qt::StrongFocus);
  // Qt delivers input-method events only to widgets with this attribute, and a hidden widget can't
  // hold the focus, hence show() despite the zero size.
  setAttribute(Qt::WA_InputMethodEnabled);
  show();
}

bool WritingCreationFocus::current() const {
  return store_ && holder_.current_ == this;
}

void WritingCreationFocus::begin() {
  if (window_) setFocus(Qt::OtherFocusReason);
  onNextTurn(this, [this] { transfer(); });
}

void WritingCreationFocus::cancel() {
  // Focus that has already moved to another widget is left alone.
  if (window_ && window_->focusWidget() == this) clearFocus();
  if (holder_.current_ == this) holder_.current_.clear();
  events_.clear();
  retry_.reset();
  deleteLater();
}

// Reads the store without a null check, so callers must test current() first.
bool WritingCreationFocus::stillWanted() const {
  if (!window_) return false;
  const AppSession& session = store_->archive().session;
  const InterfaceState& ui = store_->interface();
  return !session.onCanvas && session.focused == ref_ && isAvailable(store_->archive().collection, ref_) &&
         !ui.showSearch && !ui.showSettings && !ui.showTrash && !ui.browserDestination && !ui.browsingTasks;
}

bool WritingCreationFocus::complete(BlockTextView* view) {
  if (!current() || !stillWanted() || !view) return false;
  const BlockEditorCoordinator* owner = view->owner();
  if (!owner || &owner->store() != store_.data() || owner->ref() != ref_) return false;
  if (view->window() != window_) return false;
  view->setFocus(Qt::OtherFocusReason);
  // A view can refuse the focus; the queue is then still whole for the next try.
  if (window_->focusWidget() != view) return false;

  // Handling a replayed event can run arbitrary editor code. Emptying the queue and the holder
  // first makes a nested transfer() return at once, and the guarded pointer stops the replay if
  // the view is destroyed midway.
  std::vector<std::unique_ptr<QEvent>> taken = std::move(events_);
  events_.clear();
  holder_.current_.clear();
  QPointer<BlockTextView> target(view);
  for (const std::unique_ptr<QEvent>& event : taken) {
    if (!target) break;
    QCoreApplication::sendEvent(target, event.get());
  }
  deleteLater();
  return true;
}

void WritingCreationFocus::transfer() {
  if (!current()) return;
  if (!stillWanted()) {
    cancel();
    return;
  }
  // Depth first, a view before its children, children in their order.
  for (BlockTextView* view : window_->findChildren<BlockTextView*>()) {
    const BlockEditorCoordinator* owner = view->owner();
    if (owner && &owner->store() == store_.data() && owner->ref() == ref_) {
      if (complete(view)) return;
      break;
    }
  }
  retry_ = store_->delays().after(kRetry, [this] { transfer(); });
}

void WritingCreationFocus::keyPressEvent(QKeyEvent* event) {
  // Qt owns the event only for this call, so a clone is kept; accepting it stops it from going on
  // to the parent widget.
  events_.emplace_back(event->clone());
  event->accept();
  transfer();
}

void WritingCreationFocus::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is typing; a composition in progress waits.
  if (!event->commitString().isEmpty()) events_.emplace_back(event->clone());
  event->accept();
  transfer();
}

} // namespace velmora
