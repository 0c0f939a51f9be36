/*
 * Holds the state of one delivery loop: the store, the timer, the request in flight and the flags
 * that decide whether another poll may start. The public calls come in from SyncTransport's queue,
 * and the private ones serve them and drive the loop. Because they share one thread the fields
 * need no lock; only what shared_ points to is seen from outside it.
 */
#pragma once
// The transport's worker (see SyncTransport.h): lives on the transport's
// thread and is only called there.

#include "Velmora/sync/transport/SyncRowStore.h"
#include "Velmora/sync/transport/SyncTransport.h"

#include <QObject>
#include <QPointer>

#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace velmora {

class SyncTransportWorker final : public QObject {
public:
  SyncTransportWorker(QString path, QUrl server, QString token, SyncTransportOptions options,
                      std::shared_ptr<SyncTransport::Shared> shared);
  ~SyncTransportWorker() override;

  SyncResult<std::vector<QString>> keys();
  SyncResult<void> connectService();
  SyncResult<std::vector<SyncRow>> rows(std::optional<std::uint64_t> changedAfter);
  SyncResult<void> write(const std::vector<SyncRow>& rows);
  void disconnectService();
  void closeStore();

private:
  SyncResult<void> ensureOpen();
  void poll();
  void finished(QNetworkReply* reply, std::vector<SyncRowStore::Outgoing> sent);
  void failed(const SyncServiceError& error);
  void publish(const std::function<void(SyncTransportStatus&)>& change);
  void refreshPending();
  void pollSoon(int delayMs);

  QString path_;
  QUrl server_;
  QString token_;
  SyncTransportOptions options_;
  std::shared_ptr<SyncTransport::Shared> shared_;
  SyncRowStore store_;
  QNetworkAccessManager* network_ = nullptr;
  QTimer* timer_ = nullptr;
  // Becomes null by itself if the reply is destroyed.
  QPointer<QNetworkReply> inFlight_;
  bool running_ = false;
  bool refused_ = false;
  // Failures in a row; a success or a new connection sets it back to 0.
  int failures_ = 0;
};

} // namespace velmora
