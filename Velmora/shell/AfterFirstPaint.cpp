#include "Velmora/shell/AfterFirstPaint.h"

#include <QEvent>
#include <QWidget>

namespace velmora {

AfterFirstPaint::AfterFirstPaint(QWidget* window, std::chrono::milliseconds limit) : QObject(window), window_(window) {
  window->installEventFilter(this);
  limit_.setSingleShot(true);
  connect(&limit_, &QTimer::timeout, this, &AfterFirstPaint::runSoon);
  limit_.start(limit);
}

void AfterFirstPaint::add(std::function<void()> work) {
  work_.push_back(std::move(work));
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
  // The window paints and flushes its contents while it handles this event.
  if (watched == window_ && event->type() == QEvent::UpdateRequest) runSoon();
  return false;
}

void AfterFirstPaint::runSoon() {
  if (scheduled_) return;
  scheduled_ = true;
  window_->removeEventFilter(this);
  limit_.stop();
  // Queued: it runs after the repaint under way has been flushed.
  QMetaObject::invokeMethod(this, &AfterFirstPaint::run, Qt::QueuedConnection);
}

void AfterFirstPaint::run() {
  std::vector<std::function<void()>> work = std::move(work_);
  deleteLater();
  for (std::function<void()>& piece : work) piece();
}

} // namespace velmora
