#include "core/foundation/Pending.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velmora::pendingDetail {

void post(const QPointer<QObject>& context, QThread* thread, std::move_only_function<void()> call) {
  QCoreApplication* application = QCoreApplication::instance();
  // The application object outlives every context on its thread, so the
  // guard is read there, where the context is deleted.
  QObject* target =
      application && application->thread() == thread ? static_cast<QObject*>(application) : context.data();
  if (!target) return;
  QMetaObject::invokeMethod(
      target,
      [context, call = std::move(call)]() mutable {
        // Taken out so that what the call holds is released here, on the
        // context's thread: the posting thread may drop the last reference
        // to this functor after it has run.
        std::move_only_function<void()> run = std::move(call);
        if (context) run();
      },
      Qt::QueuedConnection);
}

} // namespace velmora::pendingDetail
