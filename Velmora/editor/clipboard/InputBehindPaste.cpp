/*
 * Edits the queue of held input from either end, and replays a queue through a loop that stops
 * after a command and hands the remainder to the next turn.
 */
#include "Velmora/editor/clipboard/InputBehindPaste.h"

#include "core/foundation/NextTurn.h"

#include <QApplication>
#include <QWidget>

namespace velmora {

// front() is read unchecked, so the queue must not be empty.
WaitingInput InputBehindPaste::takeFirst() {
  WaitingInput first = std::move(waiting_.front());
  waiting_.pop_front();
  return first;
}

void InputBehindPaste::putBack(std::deque<WaitingInput> first) {
  // Pushed last to first: [a, b] put back before [c] gives [a, b, c].
  for (auto item = first.rbegin(); item != first.rend(); ++item) waiting_.push_front(std::move(*item));
}

void InputBehindPaste::dropKeys() {
  std::erase_if(waiting_,
                [](const WaitingInput& item) { return std::holds_alternative<std::unique_ptr<QKeyEvent>>(item); });
}

void deliverWhereTheKeyboardIs(std::deque<WaitingInput> items) {
  while (!items.empty()) {
    WaitingInput item = std::move(items.front());
    items.pop_front();
    if (auto* key = std::get_if<std::unique_ptr<QKeyEvent>>(&item)) {
      // With no focused widget the key is dropped.
      if (QWidget* focus = QApplication::focusWidget()) QApplication::sendEvent(focus, key->get());
      continue;
    }
    std::get<WaitingCommand>(item)();
    if (items.empty()) return;
    // Items holding a unique_ptr can't be copied; sharing the deque keeps the lambda copyable.
    auto rest = std::make_shared<std::deque<WaitingInput>>(std::move(items));
    onNextTurn(QCoreApplication::instance(), [rest] { deliverWhereTheKeyboardIs(std::move(*rest)); });
    return;
  }
}

} // namespace velmora
