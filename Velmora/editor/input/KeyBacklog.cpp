#include "Velmora/editor/input/KeyBacklog.h"

#include "Velmora/editor/input/CommandChord.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(keyBacklogLog, "velmora.editor", QtWarningMsg)

qint64 monotonicMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Keys that write (letters, Return, Backspace, Delete) wait; any other key
// may be meant for the window (Escape, a command) and goes on at once,
// after the keys waiting before it.
bool writes(const QKeyEvent& key) {
  if (isCommandChord(key)) return false;
  switch (key.key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Backspace:
  case Qt::Key_Delete: return true;
  default: return !key.text().isEmpty() && key.text().front().isPrint();
  }
}

// A letter or digit typed plainly begins a joined key; spaces may follow
// inside it (never first: a space after "#" or "-" makes a heading or a
// list). None of them is substituted or opens a picker.
bool joinsOthers(const QKeyEvent& key, bool first) {
  if (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) return false;
  if (key.text().size() != 1) return false;
  const QChar letter = key.text().front();
  return letter.isLetterOrNumber() || (!first && letter == u' ');
}

} // namespace

KeyBacklog::KeyBacklog(QObject& owner, Typing type, Clock clock, Joining joins)
    : owner_(owner),
      type_(std::move(type)),
      clock_(clock ? std::move(clock) : Clock(&monotonicMilliseconds)),
      joins_(std::move(joins)) {
  // A timer, not a posted call: it runs once the window system's queued
  // events and the posted ones (a save's next step, a paint) had their turn.
  nextTurn_.setSingleShot(true);
  nextTurn_.setInterval(0);
  QObject::connect(&nextTurn_, &QTimer::timeout, &owner_, [this] { typeTurn(); });
}

void KeyBacklog::noteTurnPending() {
  if (turnPending_) return;
  turnPending_ = true;
  burstStart_ = clock_();
  // Posted: it runs when the loop goes round, after the keys queued with
  // this one.
  QMetaObject::invokeMethod(
      &owner_, [this] { turnPending_ = false; }, Qt::QueuedConnection);
}

bool KeyBacklog::hold(const QKeyEvent& key) {
  if (typing_) return false;
  if (!writes(key)) {
    typeAll();
    return false;
  }
  const bool behind = turnPending_ && clock_() - burstStart_ >= kTurn.count();
  if (waiting_.empty() && !behind) {
    noteTurnPending();
    return false;
  }
  if (waiting_.empty()) qCInfo(keyBacklogLog, "keys wait for the window to go round");
  waiting_.emplace_back(key.clone());
  if (!nextTurn_.isActive()) nextTurn_.start();
  return true;
}

void KeyBacklog::typeTurn() {
  if (typing_ || waiting_.empty()) return;
  typing_ = true;
  const qint64 start = clock_();
  // At least one a turn, however slow.
  do typeNext();
  while (!waiting_.empty() && clock_() - start < kTurn.count());
  typing_ = false;
  if (!waiting_.empty()) nextTurn_.start();
}

void KeyBacklog::typeAll() {
  if (typing_ || waiting_.empty()) return;
  nextTurn_.stop();
  typing_ = true;
  while (!waiting_.empty()) typeNext();
  typing_ = false;
}

void KeyBacklog::typeNext() {
  std::unique_ptr<QKeyEvent> key = std::move(waiting_.front());
  waiting_.pop_front();
  if (!waiting_.empty() && joinsOthers(*key, true) && joinsOthers(*waiting_.front(), false) && joins_ && joins_()) {
    QString letters = key->text();
    while (!waiting_.empty() && joinsOthers(*waiting_.front(), false)) {
      letters += waiting_.front()->text();
      waiting_.pop_front();
    }
    key = std::make_unique<QKeyEvent>(QEvent::KeyPress, key->key(), key->modifiers(), letters, false,
                                      quint16(std::min<qsizetype>(letters.size(), 0xffff)));
  }
  type_(*key);
}

} // namespace velmora
