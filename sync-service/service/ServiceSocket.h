#pragma once
// One accepted TCP connection, on its own descriptor (non-blocking), driven
// by socket notifiers on the service's thread. Unlike QTcpSocket it goes on
// writing once the client has closed its sending half, so a client that
// sends a request and shuts down writing still gets its answer; and what it
// reads is bounded: reading pauses while `readLimit` bytes wait unread, so a
// client sending faster than the service reads is held back by TCP.
//
// What it has written and not yet sent counts in an AnswerBudget shared
// by every connection, when given one.
//
// What the kernel holds for it is bounded too: send and receive buffers of
// the sizes given (KernelBuffers; the kernel's own tuning would grow each to
// megabytes for a client that never reads, or that sends and never reads),
// an abort resets the connection so the kernel drops what was not sent, and
// a finished connection keeps its descriptor, and so its place among the
// service's connections, until the client acknowledged everything (a closed
// socket would otherwise hold its unsent bytes for as long as the client
// keeps its end open, counted by nobody).
//
// What it was given to send is kept as the pieces written (an answer's body
// shared with its reply, never copied), each let go once it went out.
//
// Callbacks (each may delete the socket's owner only through deleteLater):
// readable when bytes came or the client finished sending; drained when
// written bytes left; closed once when the connection is over (an error,
// or a finish() that completed).

#include "sync-service/service/AnswerBudget.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::service {

// The kernel's buffers for one connection, in bytes as asked of it (it
// counts twice as much, with its bookkeeping); 0 leaves its own tuning.
struct KernelBuffers {
  int send = 0;
  int receive = 0;
};

// Sets them on a socket; on a listening socket, its connections have them
// from their first byte (the window the kernel offers is chosen then).
void setKernelBuffers(int fd, KernelBuffers buffers);

class ServiceSocket final : public QObject {
public:
  ServiceSocket(int fd, qint64 readLimit, AnswerBudget* answers = nullptr, KernelBuffers buffers = {},
                QObject* parent = nullptr);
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

  void write(QByteArray bytes);
  qint64 bytesToWrite() const { return unsent_; }
  // Past the budget all connections' unsent answers share.
  bool answersOverBudget() const { return answers_ && answers_->over(); }
  // Since when the client has taken none of what waits to be sent (none
  // when nothing waits).
  std::optional<std::chrono::steady_clock::time_point> owedSince() const;
  // Closes once everything written went out and the client acknowledged
  // it (the client may still send; what it sends is dropped).
  void finish();
  // Closes at once with a reset, dropping what was not sent, the kernel's
  // copy included.
  void abort();

private:
  void readSome();
  void writeSome();
  void end();
  // Ends once the kernel holds nothing unacknowledged, looking again now and
  // then until it does.
  void endWhenAcknowledged();
  void updateNotifiers();
  // Drops what was not sent, giving it back to the budget.
  void dropOutgoing();

  int fd_ = -1;
  qint64 readLimit_;
  QHostAddress peer_;
  std::unique_ptr<QSocketNotifier> reader_;
  std::unique_ptr<QSocketNotifier> writer_;
  QTimer acknowledged_;
  QByteArray incoming_;
  std::deque<QByteArray> outgoing_;
  // What of the first piece went out already.
  qsizetype sentOfFirst_ = 0;
  qint64 unsent_ = 0;
  AnswerBudget* answers_;
  std::chrono::steady_clock::time_point progressed_;
  bool peerFinished_ = false;
  bool finishing_ = false;
  bool ended_ = false;
};

} // namespace velmora::service
