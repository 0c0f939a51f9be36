#pragma once
// A plain client socket for the service's tests: unlike QTcpSocket it stays
// open when the service stops sending, sends only what the kernel takes at
// once (the rest waits with the caller) and reads only when asked, as an
// attacker's would. It can be given a small receive buffer, so answers it
// doesn't read back up into the service quickly, and a small send buffer,
// so what it sends and the service doesn't take waits with the caller.

#include <QByteArray>

#include <cerrno>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::service::testing {

class RawClient {
public:
  RawClient(const char* local, quint16 port, int receiveBuffer = 0, int sendBuffer = 0)
      : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (sendBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    ::inet_pton(AF_INET, local, &address.sin_addr);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    address.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  bool connected() const { return connected_; }
  // Sends what the kernel takes now; how many bytes that was.
  qsizetype send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += n;
    }
    return sent;
  }
  // Everything received so far.
  QByteArray received() {
    char piece[4096];
    for (ssize_t n; (n = ::recv(fd_, piece, sizeof piece, MSG_DONTWAIT)) > 0;) in_.append(piece, n);
    return in_;
  }
  // The first bytes received, left for a later read (empty while none
  // came); none once the connection was reset or ended with nothing sent.
  std::optional<QByteArray> peek(qsizetype max) {
    if (!in_.isEmpty()) return in_.left(max);
    QByteArray bytes(max, Qt::Uninitialized);
    const ssize_t n = ::recv(fd_, bytes.data(), size_t(max), MSG_DONTWAIT | MSG_PEEK);
    if (n > 0) return bytes.left(n);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return QByteArray();
    return std::nullopt;
  }
  // Whether the service closed the connection (after whatever it sent).
  bool closedByPeer() {
    received();
    char byte = 0;
    const ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    // Ended, or reset (what it had not sent dropped).
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }

private:
  int fd_;
  bool connected_ = false;
  QByteArray in_;
};

} // namespace velmora::service::testing
