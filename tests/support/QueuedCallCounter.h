#pragma once
// Shared by the tests that wait for a background result to be taken in on
// the GUI thread.

#include <QEvent>
#include <QObject>
#include <QPointer>

namespace velmora::testing {

// Counts the queued calls delivered to an object. A continuation attached
// with the object as its context (future.then(object, ...)) arrives as one,
// so a test can wait until a background result has been taken in.
class QueuedCallCounter final : public QObject {
public:
  explicit QueuedCallCounter(QObject& target) : target_(&target) { target.installEventFilter(this); }
  ~QueuedCallCounter() override {
    if (target_) target_->removeEventFilter(this);
  }
  // Counted as the call is delivered; once the event loop has returned, it has run.
  int count() const { return count_; }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++count_;
    return false;
  }

private:
  QPointer<QObject> target_;
  int count_ = 0;
};

} // namespace velmora::testing
