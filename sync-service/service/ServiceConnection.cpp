#include "sync-service/service/ServiceConnection.h"

namespace velmora::service {

namespace {
constexpr qint64 kPiece = 256 * 1024;
constexpr qint64 kWriteAhead = 1024 * 1024;
} // namespace

ServiceConnection::ServiceConnection(QTcpSocket* socket, ServiceRoutes& routes, ConnectionLimits limits, QObject* parent)
    : QObject(parent), socket_(socket), routes_(routes), limits_(limits) {
  socket->setParent(this);
  socket->setReadBufferSize(limits_.readBuffer);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { close(); });
  connect(socket, &QTcpSocket::readyRead, this, [this] { readAvailable(); });
  connect(socket, &QTcpSocket::bytesWritten, this, [this] {
    if (state_ == State::file) writeFile();
  });
  connect(socket, &QTcpSocket::disconnected, this, [this] {
    if (upload_) upload_->abandon();
    deleteLater();
  });
  restartTimer(limits_.idleMs);
  readAvailable();
}

ServiceConnection::~ServiceConnection() {
  if (upload_) upload_->abandon();
}

void ServiceConnection::restartTimer(int ms) { timer_.start(ms); }

void ServiceConnection::close() {
  state_ = State::closing;
  timer_.stop();
  if (upload_) upload_->abandon();
  upload_.reset();
  if (socket_) socket_->abort();
  deleteLater();
}

void ServiceConnection::readAvailable() {
  if (!socket_) return;
  switch (state_) {
  case State::head:
    buffer_ += socket_->readAll();
    startRequest();
    break;
  case State::body:
  case State::upload:
  case State::discard: takeBody(); break;
  case State::closing: socket_->readAll(); break;
  case State::answering:
  case State::file: break; // the next request waits in the socket's bounded buffer
  }
}

void ServiceConnection::startRequest() {
  if (buffer_.isEmpty()) return;
  if (!headClock_) {
    headClock_ = true;
    restartTimer(limits_.headMs);
  }
  head_ = {};
  const HttpHeadResult result = readRequestHead(buffer_, limits_.http);
  if (std::holds_alternative<HttpNeedMore>(result)) return;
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

void ServiceConnection::planRequest(HttpRequestHead head) {
  head_ = std::move(head);
  keepAlive_ = head_.keepAlive;
  bodyLeft_ = head_.contentLength.value_or(0);
  body_.clear();
  const auto continueBody = [this] {
    if (head_.expectsContinue && bodyLeft_ > 0 && socket_) socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
  };
  // Refused before its body: the body is read and dropped when that is
  // cheap, so the connection can go on; otherwise the answer ends it.
  const auto refuse = [this](ServiceReply reply) {
    if (bodyLeft_ == 0) {
      state_ = State::answering;
      return answer(reply);
    }
    if (head_.expectsContinue || bodyLeft_ > limits_.discardBytes) {
      keepAlive_ = false;
      state_ = State::answering;
      return answer(reply);
    }
    refusal_ = std::move(reply);
    state_ = State::discard;
    takeBody();
  };

  RoutePlan plan = routes_.plan(head_);
  if (auto* reply = std::get_if<ServiceReply>(&plan)) return refuse(std::move(*reply));
  if (auto* reader = std::get_if<ReadJsonBody>(&plan)) {
    if (bodyLeft_ > reader->limit)
      return refuse(ServiceReply::error(413, QStringLiteral("A request to this address may carry at most %1 bytes.")
                                                 .arg(reader->limit)));
    reader_ = std::move(*reader);
    body_.reserve(static_cast<qsizetype>(bodyLeft_));
    state_ = State::body;
    continueBody();
    return takeBody();
  }
  if (auto* stream = std::get_if<StreamUpload>(&plan)) {
    upload_ = std::move(stream->upload);
    state_ = State::upload;
    continueBody();
    return takeBody();
  }
  auto& send = std::get<SendFile>(plan);
  file_ = std::make_unique<QFile>(send.path);
  if (!file_->open(QIODevice::ReadOnly)) {
    file_.reset();
    return refuse(ServiceReply::error(404, QStringLiteral("There is no file by that name.")));
  }
  // A GET's body, if any, is not read: the file answers it.
  keepAlive_ = keepAlive_ && bodyLeft_ == 0;
  socket_->write(send.head.head(keepAlive_, false));
  state_ = State::file;
  writeFile();
}

void ServiceConnection::takeBody() {
  if (!socket_) return;
  restartTimer(limits_.idleMs);
  while (bodyLeft_ > 0) {
    QByteArray piece;
    if (!buffer_.isEmpty()) {
      const qsizetype count = static_cast<qsizetype>(std::min<std::int64_t>(bodyLeft_, buffer_.size()));
      piece = buffer_.left(count);
      buffer_.remove(0, count);
    } else {
      if (socket_->bytesAvailable() == 0) return; // more comes with the next readyRead
      piece = socket_->read(std::min<std::int64_t>(bodyLeft_, kPiece));
      if (piece.isEmpty()) return;
    }
    bodyLeft_ -= piece.size();
    if (state_ == State::body) {
      body_ += piece;
    } else if (state_ == State::upload && !upload_->write(piece)) {
      upload_->abandon();
      upload_.reset();
      keepAlive_ = false;
      state_ = State::answering;
      return answer(ServiceReply::error(507, QStringLiteral("The service has no room for this file.")));
    }
  }

  const State finished = state_;
  state_ = State::answering;
  if (finished == State::body) {
    ReadJsonBody reader = std::move(*reader_);
    reader_.reset();
    QPointer<ServiceConnection> self(this);
    reader.handle(std::move(body_), [self](ServiceReply reply) {
      if (self && self->state_ == State::answering) self->answer(reply);
    });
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

void ServiceConnection::answer(const ServiceReply& reply) {
  if (!socket_) return;
  const bool headOnly = head_.method == "HEAD";
  socket_->write(reply.head(keepAlive_, headOnly));
  if (!headOnly) socket_->write(reply.body);
  finishRequest();
}

void ServiceConnection::writeFile() {
  if (!socket_ || !file_) return;
  restartTimer(limits_.idleMs);
  while (socket_->bytesToWrite() < kWriteAhead) {
    const QByteArray piece = file_->read(kPiece);
    if (piece.isEmpty()) {
      const bool whole = file_->atEnd();
      file_.reset();
      if (!whole) return close();
      return finishRequest();
    }
    socket_->write(piece);
  }
}

void ServiceConnection::finishRequest() {
  head_ = {};
  if (!keepAlive_) {
    state_ = State::closing;
    restartTimer(limits_.idleMs);
    // Leaves once what was written went out (or, stuck, when the timer ends it).
    socket_->disconnectFromHost();
    return;
  }
  state_ = State::head;
  headClock_ = false;
  restartTimer(limits_.idleMs);
  // The next request, if it came already, after this one's answer went out.
  QMetaObject::invokeMethod(this, [this] { readAvailable(); }, Qt::QueuedConnection);
}

} // namespace velmora::service
