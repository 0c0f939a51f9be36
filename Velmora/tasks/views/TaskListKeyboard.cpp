/*
 * Gives the task list its keyboard control through an event filter on the whole application. Each
 * key press or shortcut override first passes listening(), which decides whether the list may have
 * the keyboard at all, then handleKey(), which decides whether the key is one of its own. Keys
 * pressed before the first rows arrive are kept in waiting_ and replayed in order by
 * typeWaitingKeys(). Separately, a change of the session's focus token moves the focus back to the
 * key view on a later turn.
 */
#include "Velmora/tasks/views/TaskListKeyboard.h"

#include "Velmora/store/AppStore.h"
#include "Velmora/tasks/TaskListSession.h"
#include "Velmora/tasks/views/TaskSelectionToggle.h"

#include "core/foundation/NextTurn.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <utility>

namespace velmora {

namespace {

// While one of these has the focus, Return, Escape and the arrows belong to the text being edited.
bool editsText(const QWidget* widget) {
  return widget && (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
                    qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget));
}

} // namespace

TaskListKeyboard::TaskListKeyboard(AppStore& store, TaskListSession& list, QWidget* keyView)
    : QObject(keyView), store_(store), list_(&list), keyView_(keyView) {
  qApp->installEventFilter(this);
  connect(&list, &TaskListSession::requestsChanged, this, &TaskListKeyboard::followFocusToken);
  // Queued: rows arrive in steps, the page they make last.
  connect(&list, &TaskListSession::rowsChanged, this, &TaskListKeyboard::typeWaitingKeys, Qt::QueuedConnection);
  // Picks up a token set before the connection above was made.
  followFocusToken();
}

TaskListKeyboard::~TaskListKeyboard() {
  qApp->removeEventFilter(this);
}

void TaskListKeyboard::followFocusToken() {
  if (!list_ || focusToken_ == list_->focusToken()) return;
  focusToken_ = list_->focusToken();
  restoreFocus();
}

void TaskListKeyboard::restoreFocus() {
  onNextTurn(this, [this] {
    if (!keyView_ || !list_ || !keyView_->window()) return;
    const InterfaceState& ui = store_.interface();
    // Queued before the search palette or the settings opened over the
    // list, it must not take the keyboard from them when it lands.
    if (!ui.browsingTasks || ui.showSearch || ui.showSettings) return;
    // Tested when the deferred call runs, not when it was asked for, so an editor opened in
    // between keeps its focus.
    if (list_->composing() || list_->editingID() || (busy && busy())) return;
    if (keyView_->isVisible()) keyView_->setFocus(Qt::OtherFocusReason);
  });
}

bool TaskListKeyboard::listening(QObject* watched) const {
  // The application's filter also sees objects that are not widgets; the cast below relies on this
  // test.
  if (!watched->isWidgetType() || !keyView_ || !list_ || !keyView_->isVisible()) return false;
  if (static_cast<QWidget*>(watched)->window() != keyView_->window()) return false;
  const InterfaceState& ui = store_.interface();
  if (!ui.browsingTasks || ui.showSearch || ui.showSettings) return false;
  if (editsText(QApplication::focusWidget())) return false;
  // An open planner blocks the keys as well, though it does not stop restoreFocus().
  if (list_->composing() || list_->editingID() || !list_->plannerIDs().empty() || (busy && busy())) return false;
  return true;
}

// Returns whether the key belongs to the list. With `performing` false it answers without side
// effects, which lets the filter claim or queue a key before acting on it.
bool TaskListKeyboard::handleKey(QKeyEvent& key, bool performing) {
  const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
  const bool keypad = key.modifiers().testFlag(Qt::KeypadModifier);
  // Tested before the focus check, so Ctrl+Return toggles the selected tasks wherever the focus is
  // in this window, text fields excepted.
  if (key.key() == Qt::Key_Return && !keypad && mods.testFlag(Qt::ControlModifier)) {
    if (performing) toggleSelectedTasks(store_, *list_);
    return true;
  }
  if (QApplication::focusWidget() != keyView_) return false;
  if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  switch (key.key()) {
  case Qt::Key_Return:
    if (keypad) return false;
    // Return is claimed even when there is nothing to open: with no row or several selected it
    // does nothing and goes no further.
    if (performing && list_->state().selected.size() == 1 && open) open(*list_->state().selected.begin());
    return true;
  case Qt::Key_Escape:
    if (performing) list_->clearSelection();
    return true;
  case Qt::Key_Down:
    if (performing) list_->moveSelection(1, shift);
    return true;
  case Qt::Key_Up:
    if (performing) list_->moveSelection(-1, shift);
    return true;
  default: return false;
  }
}

bool TaskListKeyboard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  if (!listening(watched)) return false;
  auto& key = static_cast<QKeyEvent&>(*event);
  // Qt sends the override ahead of the key press, so this is only a dry run; acting here too would
  // move the selection twice for one Down.
  if (event->type() == QEvent::ShortcutOverride) {
    // Claimed here, the key comes back as a key press instead of a shortcut.
    if (!handleKey(key, false)) return false;
    event->accept();
    return true;
  }
  // Behind keys still waiting for the first rows, or waiting for them.
  if ((!waiting_.empty() || list_->firstRowsPending()) && handleKey(key, false)) {
    // Cloned because the event does not outlive its delivery.
    waiting_.emplace_back(key.clone());
    return true;
  }
  return handleKey(key, true);
}

void TaskListKeyboard::typeWaitingKeys() {
  if (waiting_.empty() || !list_ || list_->firstRowsPending()) return;
  // Each acts as it would have, had the rows been there: none once the
  // page stopped taking keys meanwhile.
  for (const std::unique_ptr<QKeyEvent>& key : std::exchange(waiting_, {}))
    if (keyView_ && listening(keyView_)) handleKey(*key, true);
}

} // namespace velmora
