#pragma once
// Keys arriving faster than the writing takes them. Qt hands over every key
// the window system has queued before it turns to posted events and timers,
// so keys that cost tens of milliseconds each, typed ahead of the window,
// would hold back every save and paint until the typist stopped (and a
// crash meanwhile would lose all of them). Once keys have held the thread
// for a turn (kTurn) without the event loop going round, later keys wait
// here and are typed in order, a turn's worth at a time, the loop going
// round (saving, painting) in between. Only keys that write wait; any other
// key, a click or the keyboard leaving the writing types every waiting key
// first, so nothing lands out of order. Waiting letters in a row (a word,
// its spaces) are typed as one key carrying them all, as Qt's key
// compression hands them over, when the writing says it takes them so:
// a key costs the window about the same for one letter as for twenty, so
// the typing catches up however far ahead of the window it is. GUI thread
// only.

#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>

class QKeyEvent;

namespace velmora {

class KeyBacklog {
public:
  static constexpr std::chrono::milliseconds kTurn{50};
  using Typing = std::function<void(QKeyEvent&)>;
  // Monotonic milliseconds (a test's own clock).
  using Clock = std::function<qint64()>;
  // Whether the writing now takes waiting letters joined into one key (no
  // picker or pop-up reading them one by one, no composition).
  using Joining = std::function<bool()>;

  KeyBacklog(QObject& owner, Typing type, Clock clock = {}, Joining joins = {});

  // Before a key is handled: true when it waits here instead.
  bool hold(const QKeyEvent& key);
  // Types every waiting key now.
  void typeAll();
  std::size_t waiting() const { return waiting_.size(); }

private:
  void typeTurn();
  void typeNext();
  void noteTurnPending();

  QObject& owner_;
  Typing type_;
  Clock clock_;
  Joining joins_;
  std::deque<std::unique_ptr<QKeyEvent>> waiting_;
  QTimer nextTurn_;
  // When the keys handled since the loop last went round began.
  qint64 burstStart_ = 0;
  bool turnPending_ = false;
  bool typing_ = false;
};

} // namespace velmora
