#pragma once
// One accepted TCP connection, on its own descriptor (non-blocking), driven
// by socket notifiers on the service's thread. Unlike QTcpSocket it goes on
// writing once the client has closed its sending half, so a client that
// sends a request and shuts down writing still gets its answer; and what it
// reads is bounded: reading pauses while `readLimit` bytes wait unread, so a
// client sending faster than the service reads is held back by TCP.
//
// Callbacks (each may delete the socket's owner only through deleteLater):
// readable when bytes came or the client finished sending; drained when
// written bytes left; closed once when the connection is over (an error,
// or a finish() that completed).

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace velmora::service {

class ServiceSocket final : public QObject {
public:
  ServiceSocket(int fd, qint64 readLimit, QObject* parent = nullptr);
  ~ServiceSocket() override;
  ServiceSocket(const ServiceSocket&) = delete;
  ServiceSocket& operator=(const ServiceSocket&) = delete;

  std::function<void()> readable;
  std::function<void()> drained;
  std::function<void()> closed;

  QHostAddress peer() const { return peer_; }
  bool isOpen() const { return fd_ >= 0; }

  // Takes up to `max` of the bytes read so far.
  QByteArray take(qint64 max);
  qint64 bytesAvailable() const { return incoming_.size(); }
  // The client finished sending: no bytes beyond those available will come.
  bool peerFinished() const { return peerFinished_; }

  void write(QByteArrayView bytes);
  qint64 bytesToWrite() const { return outgoing_.size() - sent_; }
  // Closes once everything written went out (the client may still send;
  // what it sends is dropped).
  void finish();
  // Closes at once, dropping what was not sent.
  void abort();

private:
  void readSome();
  void writeSome();
  void end();
  void updateNotifiers();

  int fd_ = -1;
  qint64 readLimit_;
  QHostAddress peer_;
  std::unique_ptr<QSocketNotifier> reader_;
  std::unique_ptr<QSocketNotifier> writer_;
  QByteArray incoming_;
  QByteArray outgoing_;
  qsizetype sent_ = 0;
  bool peerFinished_ = false;
  bool finishing_ = false;
  bool ended_ = false;
};

} // namespace velmora::service
