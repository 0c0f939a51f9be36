#include "sync-service/service/ServiceConnection.h"

#include "sync-service/service/RequestSource.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace velmora::service {

namespace {
constexpr qint64 kPiece = 256 * 1024;
constexpr qint64 kWriteAhead = 1024 * 1024;
// A file is checked this much per turn of the event loop, so other
// connections are served between its pieces.
constexpr qint64 kCheckPiece = 1024 * 1024;

ServiceReply noSuchFile() {
  return ServiceReply::error(404, QStringLiteral("There is no file by that name."));
}
} // namespace

ServiceConnection::ServiceConnection(ServiceSocket* socket, ConnectionPeer peer, ServiceRoutes& routes,
                                     BodyBudgets budgets, ConnectionLimits limits, QObject* parent)
    : QObject(parent),
      socket_(socket),
      peer_(std::move(peer)),
      counted_(peer_.source),
      routes_(routes),
      budgets_(budgets),
      limits_(limits) {
  socket_->setParent(this);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { timedOut(); });
  socket_->readable = [this] { readAvailable(); };
  socket_->drained = [this] {
    if (state_ == State::file) writeFile();
    if (state_ == State::owing) readNext();
  };
  socket_->closed = [this] { close(); };
  // A new connection has this long for its first head, whether or not a
  // byte of it comes.
  timer_.start(limits_.headMs);
}

ServiceConnection::~ServiceConnection() {
  if (ended) std::exchange(ended, nullptr)();
}

std::optional<std::chrono::steady_clock::time_point> ServiceConnection::waitingSince() const {
  if (state_ == State::head || state_ == State::discard) return waitingSince_;
  return std::nullopt;
}

qint64 ServiceConnection::unreadBytes() const {
  return buffer_.size() + socket_->bytesAvailable();
}

qint64 ServiceConnection::owedBytes() const {
  return socket_->bytesToWrite();
}

QString ServiceConnection::requestSource() const {
  if (!peer_.isProxy) return peer_.source;
  const std::optional<QHostAddress> client = forwardedClient(head_, peer_.clientField);
  return client ? sourceOf(*client) : peer_.source;
}

void ServiceConnection::close() {
  if (over_) return;
  over_ = true;
  if (ended) std::exchange(ended, nullptr)();
  state_ = State::closing;
  timer_.stop();
  upload_.reset();
  file_.reset();
  hold_.release();
  socket_->abort();
  deleteLater();
}

void ServiceConnection::endAfterWriting() {
  state_ = State::closing;
  buffer_ = QByteArray(); // no further request is read
  // Over once everything written went out (or, stuck, when the timer ends it).
  timer_.start(limits_.idleMs);
  socket_->finish();
}

void ServiceConnection::readAvailable() {
  switch (state_) {
  case State::head:
    // No more than a head's worth: bytes past it (a body the head may
    // refuse) stay in the socket's bounded buffer.
    buffer_ +=
        socket_->take(std::clamp<qint64>(limits_.http.headBytes + 1 - buffer_.size(), 0, socket_->bytesAvailable()));
    startRequest();
    break;
  case State::body:
  case State::upload:
  case State::discard: takeBody(); break;
  case State::checking:
  case State::answering:
  case State::file:
  case State::owing:
  case State::closing: break; // the next request waits in the socket's bounded buffer
  }
}

void ServiceConnection::startRequest() {
  if (buffer_.isEmpty()) {
    // Every request the client sent was answered, and no other will come.
    if (socket_->peerFinished()) endAfterWriting();
    return;
  }
  if (!headClock_) {
    headClock_ = true;
    timer_.start(limits_.headMs);
  }
  head_ = {};
  const HttpHeadResult result = readRequestHead(buffer_, limits_.http);
  if (std::holds_alternative<HttpNeedMore>(result)) {
    if (socket_->peerFinished()) close(); // a head cut short never ends
    return;
  }
  if (const auto* refusal = std::get_if<HttpRefusal>(&result)) {
    keepAlive_ = false;
    state_ = State::answering;
    answer(ServiceReply::error(refusal->status, refusal->sentence));
    return;
  }
  const auto& read = std::get<HttpHeadRead>(result);
  buffer_.remove(0, read.consumed);
  planRequest(read.head);
}

void ServiceConnection::refuse(ServiceReply reply, bool closeAfter) {
  if (bodyLeft_ == 0) {
    state_ = State::answering;
    return answer(reply);
  }
  // Refused before its body: the body is read and dropped when that is
  // cheap, so the connection can go on; otherwise the answer ends it.
  if (closeAfter || head_.expectsContinue || bodyLeft_ > limits_.discardBytes) {
    keepAlive_ = false;
    state_ = State::answering;
    return answer(reply);
  }
  refusal_ = std::move(reply);
  state_ = State::discard;
  waitingSince_ = std::chrono::steady_clock::now();
  windowLeft_ = bodyLeft_;
  timer_.start(limits_.bodyWindowMs);
  takeBody();
}

void ServiceConnection::planRequest(HttpRequestHead head) {
  head_ = std::move(head);
  keepAlive_ = head_.keepAlive;
  bodyLeft_ = head_.contentLength.value_or(0);
  body_.clear();
  const auto startBody = [this](State state) {
    state_ = state;
    if (head_.expectsContinue && bodyLeft_ > 0) socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
    windowLeft_ = bodyLeft_;
    timer_.start(limits_.bodyWindowMs);
    takeBody();
  };

  const QString source = requestSource();
  if (source != counted_) {
    // Behind the proxy: the connection now counts for this client.
    if (renamed && !renamed(counted_, source)) {
      keepAlive_ = false;
      return refuse(ServiceReply::error(429, tooManyConnectionsSentence()), true);
    }
    counted_ = source;
  }
  RoutePlan plan = routes_.plan(head_, source);
  if (auto* reply = std::get_if<ServiceReply>(&plan)) return refuse(std::move(*reply));
  if (auto* reader = std::get_if<ReadJsonBody>(&plan)) {
    if (bodyLeft_ > reader->limit)
      return refuse(ServiceReply::error(
          413, QStringLiteral("A request to this address may carry at most %1 bytes.").arg(reader->limit)));
    // Memory is taken as the body arrives, never for what the head announces.
    BodyBudget& budget = reader->signIn ? budgets_.signIn : budgets_.exchanges;
    hold_ = budget.open(reader->holder, [this] { shedBody(); });
    reader_ = std::move(*reader);
    bodyDeadline_ =
        QDeadlineTimer(limits_.bodyWindowMs + bodyLeft_ * 1000 / std::max<qint64>(limits_.bodyBytesPerSecond, 1));
    return startBody(State::body);
  }
  if (auto* stream = std::get_if<StreamUpload>(&plan)) {
    upload_ = std::move(stream->upload);
    return startBody(State::upload);
  }
  send_ = std::move(std::get<SendFile>(plan));
  file_ = std::make_unique<QFile>(send_->path);
  if (!file_->open(QIODevice::ReadOnly)) {
    file_.reset();
    send_.reset();
    return refuse(noSuchFile());
  }
  send_->head.announcedLength = file_->size();
  // A GET's body, if any, is not read: the file answers it.
  keepAlive_ = keepAlive_ && bodyLeft_ == 0;
  if (!send_->digest) return sendFile();
  state_ = State::checking;
  check_ = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
  checkFile();
}

void ServiceConnection::takeBody() {
  while (bodyLeft_ > 0) {
    QByteArray piece;
    if (!buffer_.isEmpty()) {
      const qsizetype count = static_cast<qsizetype>(std::min<std::int64_t>(bodyLeft_, buffer_.size()));
      piece = buffer_.left(count);
      buffer_.remove(0, count);
    } else {
      piece = socket_->take(std::min<std::int64_t>(bodyLeft_, kPiece));
      if (piece.isEmpty()) {
        if (socket_->peerFinished()) close(); // the rest of the body never comes
        return;                               // more comes when the socket is readable
      }
    }
    bodyLeft_ -= piece.size();
    if (state_ == State::body) {
      if (!hold_.grow(piece.size())) return shedBody(); // no room for it, even after heavier holders' bodies
      body_ += piece;
    } else if (state_ == State::upload && !upload_->write(piece)) {
      ServiceReply reply = upload_->finish();
      upload_.reset();
      keepAlive_ = false;
      state_ = State::answering;
      return answer(reply);
    }
  }
  bodyFinished();
}

void ServiceConnection::bodyFinished() {
  const State finished = state_;
  state_ = State::answering;
  timer_.start(limits_.idleMs);
  if (finished == State::body) {
    ReadJsonBody reader = std::move(*reader_);
    reader_.reset();
    QPointer<ServiceConnection> self(this);
    // The body's hold lasts as long as its handler keeps the answer, which
    // may be after this connection is gone.
    hold_.settle();
    auto hold = std::make_shared<BodyBudget::Hold>(std::move(hold_));
    reader.handle(std::move(body_), [self, hold](ServiceReply reply) {
      if (self && self->state_ == State::answering) self->answer(reply);
    });
    body_ = {};
  } else if (finished == State::upload) {
    ServiceReply reply = upload_->finish();
    upload_.reset();
    answer(reply);
  } else {
    ServiceReply reply = std::move(*refusal_);
    refusal_.reset();
    answer(reply);
  }
}

void ServiceConnection::shedBody() {
  hold_.release();
  reader_.reset();
  body_ = QByteArray();
  keepAlive_ = false;
  state_ = State::answering;
  answer(ServiceReply::error(503, BodyBudget::busySentence()));
}

void ServiceConnection::checkFile() {
  const QByteArray piece = file_->read(kCheckPiece);
  if (!piece.isEmpty()) {
    check_->addData(piece);
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (state_ == State::checking) checkFile();
        },
        Qt::QueuedConnection);
    return;
  }
  struct stat info {};
  const std::uint64_t inode = ::fstat(file_->handle(), &info) == 0 ? info.st_ino : 0;
  const bool whole = file_->atEnd() && QString::fromLatin1(check_->result().toHex()) == *send_->digest;
  check_.reset();
  send_->checked(whole, inode);
  if (whole && file_->seek(0)) return sendFile();
  file_.reset();
  send_.reset();
  state_ = State::answering;
  answer(noSuchFile());
}

void ServiceConnection::sendFile() {
  socket_->write(send_->head.head(keepAlive_, send_->headOnly));
  const bool headOnly = send_->headOnly;
  send_.reset();
  if (headOnly) {
    file_.reset();
    state_ = State::answering;
    return finishRequest();
  }
  state_ = State::file;
  writeFile();
}

void ServiceConnection::answer(const ServiceReply& reply) {
  const bool headOnly = head_.method == "HEAD";
  socket_->write(reply.head(keepAlive_, headOnly));
  if (!headOnly) socket_->write(reply.body);
  if (wroteAnswer) wroteAnswer();
  finishRequest();
}

void ServiceConnection::writeFile() {
  if (!file_) return;
  timer_.start(limits_.idleMs);
  while (socket_->bytesToWrite() < kWriteAhead) {
    const QByteArray piece = file_->read(kPiece);
    if (piece.isEmpty()) {
      const bool whole = file_->atEnd();
      file_.reset();
      if (!whole) return close();
      return finishRequest();
    }
    socket_->write(piece);
    if (wroteAnswer) wroteAnswer();
  }
}

void ServiceConnection::finishRequest() {
  head_ = {};
  hold_.release();
  if (!keepAlive_) return endAfterWriting();
  state_ = State::owing;
  readNext();
}

void ServiceConnection::readNext() {
  // The client takes its answers before it is heard again; each bit it
  // takes gives it another `idleMs`.
  timer_.start(limits_.idleMs);
  const qint64 owed = socket_->bytesToWrite();
  if (owed > limits_.owedBytes || (owed > 0 && socket_->answersOverBudget())) return;
  state_ = State::head;
  headClock_ = false;
  waitingSince_ = std::chrono::steady_clock::now();
  // The next request, if it came already, after this one's answer.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (state_ == State::head) readAvailable();
      },
      Qt::QueuedConnection);
}

void ServiceConnection::timedOut() {
  const bool inBody = state_ == State::body || state_ == State::upload || state_ == State::discard;
  // A body held in memory that is still arriving when its length's time is up goes, whatever each window brought.
  const bool overdue = state_ == State::body && bodyDeadline_.hasExpired();
  // Enough of the body came in this window: the next one begins.
  if (inBody && !overdue && windowLeft_ - bodyLeft_ >= std::min<std::int64_t>(limits_.bodyMinBytes, windowLeft_)) {
    windowLeft_ = bodyLeft_;
    timer_.start(limits_.bodyWindowMs);
    return;
  }
  // A head or body too late, an idle connection, an answer nobody reads.
  close();
}

} // namespace velmora::service
