#pragma once
// One client connection of the sync service: requests read one after
// another (keep-alive, pipelined requests waiting their turn), each planned
// by the routes from its head, its body read into memory or streamed into a
// file, and its answer written back (a file in pieces as the socket drains).
//
// A head must arrive within `headMs` of its first byte (or of the previous
// answer), a body must keep coming at least every `idleMs`, and an idle
// kept-alive connection ends after `idleMs`. A request the routes refuse
// before its body is answered once its body (up to `discardBytes`) was read
// and thrown away; a larger one is answered and the connection closed. A
// head the parser refuses is answered and the connection closed. The
// socket's read buffer is bounded, so a client that sends faster than the
// service reads is held back by TCP, not by memory.

#include "sync-service/service/HttpRequestHead.h"
#include "sync-service/service/ServiceRoutes.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velmora::service {

struct ConnectionLimits {
  int headMs = 30'000;
  int idleMs = 60'000;
  qint64 discardBytes = 64LL * 1024 * 1024;
  qint64 readBuffer = 1024 * 1024;
  HttpLimits http;
};

class ServiceConnection final : public QObject {
public:
  ServiceConnection(QTcpSocket* socket, ServiceRoutes& routes, ConnectionLimits limits, QObject* parent = nullptr);
  ~ServiceConnection() override;

private:
  enum class State { head, body, upload, discard, answering, file, closing };

  void readAvailable();
  void startRequest();
  void planRequest(HttpRequestHead head);
  void takeBody();
  void answer(const ServiceReply& reply);
  void writeFile();
  void finishRequest();
  void close();
  void restartTimer(int ms);

  QPointer<QTcpSocket> socket_;
  ServiceRoutes& routes_;
  ConnectionLimits limits_;
  QTimer timer_;
  State state_ = State::head;
  QByteArray buffer_;
  HttpRequestHead head_;
  std::int64_t bodyLeft_ = 0;
  QByteArray body_;
  std::optional<ReadJsonBody> reader_;
  std::unique_ptr<AssetUpload> upload_;
  std::optional<ServiceReply> refusal_;
  std::unique_ptr<QFile> file_;
  bool keepAlive_ = true;
  // The current head's deadline runs (its first byte came).
  bool headClock_ = false;
};

} // namespace velmora::service
