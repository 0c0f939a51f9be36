#pragma once
// One client connection of the sync service: requests read one after
// another (keep-alive, pipelined requests waiting their turn), each planned
// by the routes from its head, its body read into memory or streamed into a
// file, and its answer written back (a file in pieces as the socket drains,
// after its bytes were checked against its name, in pieces too, when the
// routes ask for that).
//
// Deadlines, so that no connection is held by a client that sends nothing
// or next to nothing: a head must arrive whole within `headMs` of the
// connection opening (or of its first byte after a kept-alive wait); a
// body must bring at least `bodyMinBytes` (or all that is left of it) in
// every `bodyWindowMs`; a kept-alive connection waits at most `idleMs` for
// its next request, and an answer that isn't read goes after `idleMs`
// without progress. A connection that misses a deadline is closed.
//
// What a connection owes is bounded: it reads its next request only once
// the answers it wrote drained below `owedBytes` (entirely, while all
// connections' unsent answers are past their budget: AnswerBudget.h), so a
// client that sends requests and never reads their answers holds at most
// one answer and that bound, however many requests it sends (the rest wait
// in TCP).
//
// A body read into memory must moreover be whole within `bodyWindowMs`
// and a second for each `bodyBytesPerSecond` of its length (a 32 MiB body
// in under nine minutes), so a trickle that keeps each window alive still
// ends.
//
// A request the routes refuse before its body is answered once its body
// (up to `discardBytes`) was read and thrown away; a larger one is answered
// and the connection closed. A head the parser refuses is answered and the
// connection closed. A body read into memory holds what of it arrived in
// its pool's budget (BodyBudget.h: sign-in steps and exchanges have pools
// of their own) until it was handled; a body that finds no room, or that
// the budget sheds for a lighter holder's, is answered 503 and the
// connection closed. A client that closes its sending half still gets the
// answers to the requests it sent.

#include "sync-service/service/BodyBudget.h"
#include "sync-service/service/HttpRequestHead.h"
#include "sync-service/service/ServiceRoutes.h"
#include "sync-service/service/ServiceSocket.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::service {

struct ConnectionLimits {
  int headMs = 20'000;
  int idleMs = 60'000;
  int bodyWindowMs = 20'000;
  qint64 bodyMinBytes = 16 * 1024;
  qint64 bodyBytesPerSecond = 64 * 1024;
  qint64 discardBytes = 64LL * 1024 * 1024;
  // What one connection reads ahead: bounded, as the connections are many.
  qint64 readBuffer = 64 * 1024;
  // Answers written and not yet taken by the client, past which the next
  // request waits.
  qint64 owedBytes = 64 * 1024;
  // The kernel's send buffer of each connection (it counts twice this,
  // with its bookkeeping): plenty for a client on this computer or behind
  // the proxy beside it, and a modest bound on what a client that never
  // reads leaves in the kernel.
  int sendBuffer = 64 * 1024;
  // Its receive buffer, likewise: requests and bodies a connection isn't
  // reading yet wait there (a client that sends and never reads would
  // otherwise have the kernel grow it to megabytes). Bodies still arrive
  // about as fast as with the kernel's own tuning.
  int receiveBuffer = 32 * 1024;
  HttpLimits http;
};

// Who is at the other end: the source the limits count, and whether the
// peer is the TLS proxy, whose `clientField` (X-Forwarded-For unless told
// otherwise) names each request's client.
struct ConnectionPeer {
  QString source;
  bool isProxy = false;
  QByteArray clientField = "x-forwarded-for";
};

// The pools bodies read into memory hold their bytes in.
struct BodyBudgets {
  BodyBudget& signIn;
  BodyBudget& exchanges;
};

class ServiceConnection final : public QObject {
public:
  ServiceConnection(ServiceSocket* socket, ConnectionPeer peer, ServiceRoutes& routes, BodyBudgets budgets,
                    ConnectionLimits limits, QObject* parent = nullptr);
  ~ServiceConnection() override;

  // The source this connection counts for: its peer's, or behind the
  // proxy the client its latest request came from.
  const QString& countedSource() const { return counted_; }
  // Answered for the last time: only its last bytes are going out.
  bool ending() const { return over_ || state_ == State::closing; }
  // Since when it has been waiting for its client to send a request (a
  // head on its way, or none yet) or the rest of a refused body it throws
  // away; none while it reads a body it keeps, works or answers. When the
  // service is full, the one waiting longest gives way first, so clients
  // that send a little of a head and stall can't keep out one that sends
  // its request at once.
  std::optional<std::chrono::steady_clock::time_point> waitingSince() const;
  // Closes it now (its answers unsent), for a connection from a lighter source.
  void drop() { close(); }

  // What a client holding its share of connections hears (429).
  static QString tooManyConnectionsSentence() {
    return QStringLiteral("Too many connections come from here. Try again in a moment.");
  }

  // Told once when the connection is over.
  std::function<void()> ended;
  // Told when it wrote bytes of an answer, so the service can keep every
  // connection's unsent answers together within their budget.
  std::function<void()> wroteAnswer;
  // Behind the proxy, told when a request names another client than the
  // connection counts for; false refuses the request (429) and closes.
  std::function<bool(const QString& from, const QString& to)> renamed;

  qint64 unreadBytes() const;
  // Bytes of answers written and not yet sent.
  qint64 owedBytes() const;
  // Waiting for its answers to drain before reading the next request.
  bool heldBack() const { return state_ == State::owing; }
  // Since when its client has taken none of the answers waiting for it.
  std::optional<std::chrono::steady_clock::time_point> owedSince() const { return socket_->owedSince(); }

private:
  enum class State { head, body, upload, discard, checking, answering, file, owing, closing };

  void readAvailable();
  void startRequest();
  void planRequest(HttpRequestHead head);
  void refuse(ServiceReply reply, bool closeAfter = false);
  void takeBody();
  void bodyFinished();
  void shedBody();
  void checkFile();
  void sendFile();
  void answer(const ServiceReply& reply);
  void writeFile();
  void finishRequest();
  void readNext();
  void timedOut();
  void endAfterWriting();
  void close();
  QString requestSource() const;

  ServiceSocket* socket_;
  ConnectionPeer peer_;
  QString counted_;
  ServiceRoutes& routes_;
  BodyBudgets budgets_;
  ConnectionLimits limits_;
  QTimer timer_;
  State state_ = State::head;
  QByteArray buffer_;
  HttpRequestHead head_;
  std::int64_t bodyLeft_ = 0;
  // What was left of the body when its current window began.
  std::int64_t windowLeft_ = 0;
  QByteArray body_;
  std::optional<ReadJsonBody> reader_;
  BodyBudget::Hold hold_;
  QDeadlineTimer bodyDeadline_;
  std::unique_ptr<AssetUpload> upload_;
  std::optional<ServiceReply> refusal_;
  std::optional<SendFile> send_;
  std::unique_ptr<QFile> file_;
  std::unique_ptr<QCryptographicHash> check_;
  bool keepAlive_ = true;
  // The current head's deadline runs (its first byte came, or the
  // connection is new).
  bool headClock_ = true;
  // When the client was last asked for a request, or a refused body's rest.
  std::chrono::steady_clock::time_point waitingSince_ = std::chrono::steady_clock::now();
  bool over_ = false;
};

} // namespace velmora::service
