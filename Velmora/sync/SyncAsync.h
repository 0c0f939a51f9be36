#pragma once
// How the sync engine waits: a continuation always runs on a later turn of
// the GUI thread's event loop, never inside the call that attached it. (A
// future that finished before its continuation was attached, say a quick
// worker, would otherwise run the continuation at once, so whether an
// operation was seen running would depend on timing.) It is dropped when
// `context` is gone by then; a cancelled future calls `canceled` instead.
//
// The context must live on the GUI thread.

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <memory>
#include <type_traits>
#include <utility>

namespace velmora {

namespace syncAsyncDetail {
template <class F>
void onGuiThread(F work) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}
} // namespace syncAsyncDetail

template <class T, class F, class C = void (*)()>
void afterFuture(QFuture<T> future, QObject* context, F next, C canceled = [] {}) {
  QPointer<QObject> guard(context);
  auto shared = std::make_shared<std::pair<F, C>>(std::move(next), std::move(canceled));
  future
      .then(QtFuture::Launch::Sync,
            [guard, shared](QFuture<T> done) {
              syncAsyncDetail::onGuiThread([guard, shared, done]() mutable {
                if (!guard) return;
                if (done.isCanceled()) return shared->second();
                if constexpr (std::is_void_v<T>) {
                  shared->first();
                } else {
                  if (done.resultCount() == 0) return shared->second();
                  shared->first(done.result());
                }
              });
            })
      .onCanceled([guard, shared] {
        syncAsyncDetail::onGuiThread([guard, shared] {
          if (guard) shared->second();
        });
      });
}

// A future that is already finished with `value`.
template <class T>
QFuture<T> finishedFuture(T value) {
  QPromise<T> promise;
  promise.start();
  promise.addResult(std::move(value));
  promise.finish();
  return promise.future();
}

inline QFuture<void> finishedFuture() {
  QPromise<void> promise;
  promise.start();
  promise.finish();
  return promise.future();
}

} // namespace velmora
