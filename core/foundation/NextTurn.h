#pragma once
// Work put off until the event loop of `context`'s thread turns next: after
// the signal, event or call in progress has finished, never inside it. It
// is dropped, unrun, when `context` is gone by then.
//
// This is for deferring only. A wait that is part of what the program does
// (a debounce, a retry, something shown for a while) goes through
// DelayedCalls, so tests can move its time.

#include <QObject>
#include <QTimer>

#include <utility>

namespace velmora {

template <typename Work>
void onNextTurn(const QObject* context, Work&& work) {
  QTimer::singleShot(0, context, std::forward<Work>(work));
}

} // namespace velmora
