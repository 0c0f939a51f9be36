#include "core/foundation/Pending.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace velmora::pendingDetail {

void post(const QPointer<QObject>& context, QThread* thread, std::move_only_function<void()> call) {
  QCoreApplication* application = QCoreApplication::instance();
  // The application object outlives every context on its thread, so the
  // guard is read there, where the context is deleted.
  QObject* target = application && application->thread() == thread ? static_cast<QObject*>(application)
                                                                    : context.data();
  if (!target) return;
  QMetaObject::invokeMethod(
      target,
      [context, call = std::move(call)]() mutable {
        if (context) call();
      },
      Qt::QueuedConnection);
}

} // namespace velmora::pendingDetail
