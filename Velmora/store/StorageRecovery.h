#pragma once
// Retrying a failed save: one retry at a time, only while the library is
// writable and an error stands. A retry waits for the save pipeline to write
// everything pending; when that succeeds and no error is left, the notice
// says "Changes saved". A retry that fails leaves the pipeline's error in
// place, so the banner stays.
//
// Retries come from the banner's button and, without anyone pressing it, from
// a timer: a disk that was full and has room again is written to without
// waiting for the next edit. The timer starts when a save fails and waits
// kFirstRetry, then twice as long after each retry that fails, up to
// kLongestRetryWait; it stops once no error stands.
//
// One per store, living as long as it; a retry still running when the
// controller goes is dropped. GUI thread only.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>

namespace velmora {

class AppStore;
class DelayedCall;

class StorageRecoveryController final : public QObject {
  Q_OBJECT
public:
  static constexpr std::chrono::milliseconds kFirstRetry{2000};
  static constexpr std::chrono::milliseconds kLongestRetryWait{60000};

  explicit StorageRecoveryController(AppStore& store, QObject* parent = nullptr);
  ~StorageRecoveryController() override;

  bool retrying() const { return retrying_; }
  void retry();
  // The wait before the next automatic retry, while one is due.
  std::chrono::milliseconds nextRetryWait() const { return wait_; }
  bool retryDue() const { return due_ != nullptr; }

  static QString savedNotice();

Q_SIGNALS:
  void retryingChanged(bool retrying);

private:
  bool canRetry() const;
  void followError();
  void scheduleRetry();

  QPointer<AppStore> store_;
  bool retrying_ = false;
  std::chrono::milliseconds wait_ = kFirstRetry;
  std::unique_ptr<DelayedCall> due_;
};

} // namespace velmora
