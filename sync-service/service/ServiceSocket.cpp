#include "sync-service/service/ServiceSocket.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::service {

namespace {
constexpr qsizetype kReadPiece = 64 * 1024;
constexpr qsizetype kCompactAfter = 1024 * 1024;
// How often a finished connection looks whether its client took the rest.
constexpr int kAcknowledgedEveryMs = 100;
} // namespace

ServiceSocket::ServiceSocket(int fd, qint64 readLimit, AnswerBudget* answers, int sendBuffer, QObject* parent)
    : QObject(parent), fd_(fd), readLimit_(std::max<qint64>(readLimit, 1)), answers_(answers) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  if (sendBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    peer_.setAddress(reinterpret_cast<const sockaddr*>(&address));
  reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
  writer_->setEnabled(false);
  connect(reader_.get(), &QSocketNotifier::activated, this, [this] { readSome(); });
  connect(writer_.get(), &QSocketNotifier::activated, this, [this] { writeSome(); });
  connect(&acknowledged_, &QTimer::timeout, this, [this] { endWhenAcknowledged(); });
}

ServiceSocket::~ServiceSocket() {
  dropOutgoing();
  reader_.reset();
  writer_.reset();
  if (fd_ >= 0) ::close(fd_);
}

QByteArray ServiceSocket::take(qint64 max) {
  const qsizetype count = static_cast<qsizetype>(std::min<qint64>(max, incoming_.size()));
  QByteArray out = incoming_.first(count);
  incoming_.remove(0, count);
  updateNotifiers();
  return out;
}

std::optional<std::chrono::steady_clock::time_point> ServiceSocket::owedSince() const {
  if (bytesToWrite() == 0) return std::nullopt;
  return progressed_;
}

void ServiceSocket::dropOutgoing() {
  if (answers_) answers_->change(-bytesToWrite());
  outgoing_ = QByteArray();
  sent_ = 0;
}

void ServiceSocket::write(QByteArrayView bytes) {
  if (fd_ < 0 || finishing_ || bytes.isEmpty()) return;
  if (bytesToWrite() == 0) progressed_ = std::chrono::steady_clock::now();
  if (answers_) answers_->change(bytes.size());
  outgoing_.append(bytes);
  updateNotifiers();
}

void ServiceSocket::finish() {
  if (fd_ < 0 || finishing_) return;
  finishing_ = true;
  incoming_.clear();
  if (bytesToWrite() == 0) ::shutdown(fd_, SHUT_WR);
  updateNotifiers();
  // Nothing left to send and nothing more coming: over, after this turn.
  if (bytesToWrite() == 0 && peerFinished_)
    QMetaObject::invokeMethod(
        this, [this] { endWhenAcknowledged(); }, Qt::QueuedConnection);
}

void ServiceSocket::abort() {
  readable = nullptr;
  drained = nullptr;
  closed = nullptr;
  if (fd_ >= 0) {
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  end();
}

void ServiceSocket::endWhenAcknowledged() {
  if (fd_ < 0) return;
  int unacknowledged = 0;
  if (::ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return end();
  if (!acknowledged_.isActive()) acknowledged_.start(kAcknowledgedEveryMs);
}

void ServiceSocket::readSome() {
  if (fd_ < 0 || peerFinished_) return;
  char piece[kReadPiece];
  qint64 taken = 0;
  while (taken < readLimit_ && (finishing_ || incoming_.size() < readLimit_)) {
    const qint64 room = finishing_ ? kReadPiece : std::min<qint64>(kReadPiece, readLimit_ - incoming_.size());
    const ssize_t count = ::read(fd_, piece, static_cast<size_t>(room));
    if (count > 0) {
      taken += count;
      if (!finishing_) incoming_.append(piece, count);
      continue;
    }
    if (count == 0) {
      peerFinished_ = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return end();
  }
  updateNotifiers();
  if (finishing_) {
    if (peerFinished_ && bytesToWrite() == 0) endWhenAcknowledged();
    return;
  }
  if (readable) readable();
}

void ServiceSocket::writeSome() {
  if (fd_ < 0) return;
  while (sent_ < outgoing_.size()) {
    const ssize_t count =
        ::send(fd_, outgoing_.constData() + sent_, static_cast<size_t>(outgoing_.size() - sent_), MSG_NOSIGNAL);
    if (count > 0) {
      sent_ += count;
      if (answers_) answers_->change(-count);
      progressed_ = std::chrono::steady_clock::now();
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return end();
  }
  if (sent_ == outgoing_.size()) {
    outgoing_.clear();
    sent_ = 0;
  } else if (sent_ > kCompactAfter) {
    // A copy, so the memory of what went out is given back too.
    outgoing_ = QByteArray(outgoing_.constData() + sent_, outgoing_.size() - sent_);
    sent_ = 0;
  }
  updateNotifiers();
  if (finishing_) {
    if (bytesToWrite() > 0) return;
    ::shutdown(fd_, SHUT_WR);
    if (peerFinished_) endWhenAcknowledged();
    return;
  }
  if (drained) drained();
}

void ServiceSocket::end() {
  if (ended_) return;
  ended_ = true;
  acknowledged_.stop();
  reader_->setEnabled(false);
  writer_->setEnabled(false);
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  dropOutgoing();
  if (closed) closed();
}

void ServiceSocket::updateNotifiers() {
  if (fd_ < 0) return;
  reader_->setEnabled(!peerFinished_ && (finishing_ || incoming_.size() < readLimit_));
  writer_->setEnabled(bytesToWrite() > 0);
}

} // namespace velmora::service
