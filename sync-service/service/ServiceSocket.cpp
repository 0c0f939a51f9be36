/*
 * Moves bytes between a non-blocking TCP descriptor and two queues in memory, as the event loop
 * reports the descriptor ready. Bytes read wait until take() removes them; pieces given to write()
 * leave later through writeSome(). finish() lets the queue drain, closes the sending half, then
 * waits for the client's end of stream and for its acknowledgements, while abort() and errors go
 * straight to end(). Once fd_ is -1 the connection is over.
 */
#include "sync-service/service/ServiceSocket.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace velmora::service {

namespace {
constexpr qsizetype kReadPiece = 64 * 1024;
// Pieces handed to the kernel in one call.
constexpr int kPiecesPerSend = 16;
// How often a finished connection looks whether its client took the rest.
constexpr int kAcknowledgedEveryMs = 100;
} // namespace

void setKernelBuffers(int fd, KernelBuffers buffers) {
  if (buffers.send > 0) ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffers.send, sizeof buffers.send);
  if (buffers.receive > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffers.receive, sizeof buffers.receive);
}

// Takes over the descriptor, which end() or the destructor closes. A read limit below 1 is raised
// to 1, because with 0 the reader would never be enabled.
ServiceSocket::ServiceSocket(int fd, qint64 readLimit, AnswerBudget* answers, KernelBuffers buffers, QObject* parent)
    : QObject(parent), fd_(fd), readLimit_(std::max<qint64>(readLimit, 1)), answers_(answers) {
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  setKernelBuffers(fd_, buffers);
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    peer_.setAddress(reinterpret_cast<const sockaddr*>(&address));
  reader_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  writer_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
  // An idle socket is nearly always writable, so with nothing queued this notifier would fire over
  // and over.
  writer_->setEnabled(false);
  connect(reader_.get(), &QSocketNotifier::activated, this, [this] { readSome(); });
  connect(writer_.get(), &QSocketNotifier::activated, this, [this] { writeSome(); });
  connect(&acknowledged_, &QTimer::timeout, this, [this] { endWhenAcknowledged(); });
}

ServiceSocket::~ServiceSocket() {
  // Gives the unsent bytes back to the shared budget; after end() this is a change of 0. The
  // notifiers go before the descriptor they watch is closed.
  dropOutgoing();
  reader_.reset();
  writer_.reset();
  if (fd_ >= 0) ::close(fd_);
}

QByteArray ServiceSocket::take(qint64 max) {
  const qsizetype count = static_cast<qsizetype>(std::min<qint64>(max, incoming_.size()));
  QByteArray out = incoming_.first(count);
  incoming_.remove(0, count);
  // Taking bytes may bring the buffer back under the limit, and this is what resumes a paused
  // reader.
  updateNotifiers();
  return out;
}

std::optional<std::chrono::steady_clock::time_point> ServiceSocket::owedSince() const {
  if (bytesToWrite() == 0) return std::nullopt;
  return progressed_;
}

void ServiceSocket::dropOutgoing() {
  if (answers_) answers_->change(-unsent_);
  outgoing_.clear();
  sentOfFirst_ = 0;
  unsent_ = 0;
}

void ServiceSocket::write(QByteArray bytes) {
  if (fd_ < 0 || finishing_ || bytes.isEmpty()) return;
  // The clock starts only when the queue was empty, so further writes can't hide a client that
  // takes nothing.
  if (unsent_ == 0) progressed_ = std::chrono::steady_clock::now();
  if (answers_) answers_->change(bytes.size());
  unsent_ += bytes.size();
  // Kept as it is: appended to one buffer, a 6 MB answer would take the 8 MB its growth rounds to.
  outgoing_.push_back(std::move(bytes));
  updateNotifiers();
}

void ServiceSocket::finish() {
  if (fd_ < 0 || finishing_) return;
  finishing_ = true;
  incoming_.clear();
  // With bytes still queued, writeSome() shuts the sending half down after the last of them.
  if (bytesToWrite() == 0) ::shutdown(fd_, SHUT_WR);
  updateNotifiers();
  // Nothing left to send and nothing more coming: over, after this turn.
  if (bytesToWrite() == 0 && peerFinished_)
    QMetaObject::invokeMethod(
        this, [this] { endWhenAcknowledged(); }, Qt::QueuedConnection);
}

void ServiceSocket::abort() {
  // Cleared before end(), so an aborted connection doesn't report closed.
  readable = nullptr;
  drained = nullptr;
  closed = nullptr;
  if (fd_ >= 0) {
    // Lingering for zero seconds turns close() into a reset.
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  }
  end();
}

void ServiceSocket::endWhenAcknowledged() {
  if (fd_ < 0) return;
  int unacknowledged = 0;
  // SIOCOUTQ counts bytes the client hasn't acknowledged. If the query fails, the connection ends
  // instead of being polled without end.
  if (::ioctl(fd_, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged == 0) return end();
  if (!acknowledged_.isActive()) acknowledged_.start(kAcknowledgedEveryMs);
}

void ServiceSocket::readSome() {
  if (fd_ < 0 || peerFinished_) return;
  char piece[kReadPiece];
  qint64 taken = 0;
  // Bounded per call, so one fast client can't hold the event loop; the notifier fires again for
  // the rest. With a limit of 100,000 and an empty buffer, the first read asks for 65,536 bytes
  // and, if that is filled, the second for 34,464.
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
  while (!outgoing_.empty()) {
    iovec pieces[kPiecesPerSend];
    int count = 0;
    for (auto piece = outgoing_.begin(); piece != outgoing_.end() && count < kPiecesPerSend; ++piece, ++count) {
      const qsizetype skip = count == 0 ? sentOfFirst_ : 0;
      pieces[count] = {const_cast<char*>(piece->constData() + skip), static_cast<size_t>(piece->size() - skip)};
    }
    msghdr message{};
    message.msg_iov = pieces;
    message.msg_iovlen = static_cast<size_t>(count);
    const ssize_t sent = ::sendmsg(fd_, &message, MSG_NOSIGNAL);
    if (sent > 0) {
      // Pieces that went out whole are let go at once.
      for (qint64 left = sent; left > 0;) {
        // With pieces of 10 and 20 bytes and 4 of the first already out, sending 16 more pops the
        // first (6 were left) and sets sentOfFirst_ to 10.
        const qint64 rest = outgoing_.front().size() - sentOfFirst_;
        if (left < rest) {
          sentOfFirst_ += static_cast<qsizetype>(left);
          break;
        }
        left -= rest;
        outgoing_.pop_front();
        sentOfFirst_ = 0;
      }
      unsent_ -= sent;
      if (answers_) answers_->change(-sent);
      progressed_ = std::chrono::steady_clock::now();
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return end();
  }
  updateNotifiers();
  if (finishing_) {
    if (unsent_ > 0) return;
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
  // Called last, when the descriptor is closed and the budget repaid, so the callback sees a
  // connection that is fully over.
  if (closed) closed();
}

void ServiceSocket::updateNotifiers() {
  if (fd_ < 0) return;
  // After the end of the stream a socket stays readable, so the reader must be off or it would
  // spin. While finishing, bytes are dropped, so the limit doesn't apply.
  reader_->setEnabled(!peerFinished_ && (finishing_ || incoming_.size() < readLimit_));
  writer_->setEnabled(bytesToWrite() > 0);
}

} // namespace velmora::service
