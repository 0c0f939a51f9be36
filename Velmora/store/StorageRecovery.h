#pragma once
// Retrying a failed save from the storage recovery banner: one retry at a
// time, only while the library is writable and an error stands. A retry
// waits for the save pipeline to write everything pending; when that
// succeeds and no error is left, the notice says "Changes saved". A retry
// that fails leaves the pipeline's error in place, so the banner stays.
//
// One per store, living as long as it; a retry still running when the
// controller goes is dropped. GUI thread only.

#include <QObject>
#include <QPointer>

namespace velmora {

class AppStore;

class StorageRecoveryController final : public QObject {
  Q_OBJECT
public:
  explicit StorageRecoveryController(AppStore& store, QObject* parent = nullptr);

  bool retrying() const { return retrying_; }
  void retry();

  static QString savedNotice();

Q_SIGNALS:
  void retryingChanged(bool retrying);

private:
  QPointer<AppStore> store_;
  bool retrying_ = false;
};

} // namespace velmora
