// Half-sent exchanges from one device hold no more memory than their
// account's budget: past it, the next is answered 503 and closed before any
// of its body is read, the account's other requests that fit and other
// accounts go on, and what was held is given back when the bodies go. And
// what a client sends past a head the service refuses is never kept: each
// connection holds at most about a head's worth unread.
#include "ServiceFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace velmora::service::testing {
namespace {

using ServiceBodyBudget = ServiceFixture;

TEST_F(ServiceBodyBudget, HalfSentBodiesHoldNoMoreThanTheirAccountsBudget) {
  server.reset();
  tuned.bodies.perHolder = 1024 * 1024;
  tuned.bodies.overall = 8 * 1024 * 1024;
  start(0);
  const SignedIn desk = signIn(QStringLiteral("writer@example.com"), secret('d'));
  const SignedIn laptop = signIn(QStringLiteral("writer@example.com"), secret('l'));
  const SignedIn other = signIn(QStringLiteral("other@example.com"), secret('o'));

  const qint64 announced = 400 * 1024;
  const QByteArray head = "POST /v1/rows/exchange HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + desk.token.toUtf8() +
                          "\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n{\"records\":[";
  std::vector<std::unique_ptr<QTcpSocket>> halfSent;
  for (int i = 0; i < 5; ++i) {
    halfSent.push_back(connectFrom(QStringLiteral("127.0.0.1")));
    halfSent.back()->write(head);
  }
  const auto closedOnes = [&] {
    return std::count_if(halfSent.begin(), halfSent.end(),
                         [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; });
  };
  ASSERT_TRUE(runUntil([&] { return closedOnes() == 3; }, 10000));
  for (const auto& socket : halfSent)
    if (socket->state() == QAbstractSocket::UnconnectedState) {
      const QByteArray answer = socket->readAll();
      EXPECT_TRUE(answer.startsWith("HTTP/1.1 503")) << answer.toStdString();
    }
  EXPECT_EQ(server->bodies().heldBy(desk.accountID), 2 * announced);

  EXPECT_EQ(exchange(laptop, {}, QStringLiteral("0")).status, 200) << "a small exchange of the same account still fits";
  EXPECT_EQ(exchange(other, {}, QStringLiteral("0")).status, 200) << "another account has its own budget";

  halfSent.clear();
  EXPECT_TRUE(runUntil([&] { return server->bodies().held() == 0; }, 10000)) << "held until the bodies go";
}

// A plain socket: unlike QTcpSocket it stays open when the service stops
// sending, as an attacker's would.
class RawClient {
public:
  RawClient(const char* local, quint16 port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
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
  // Sends what the kernel takes now.
  void send(const QByteArray& bytes) {
    for (qsizetype sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += n;
    }
  }
  QByteArray received() {
    char piece[4096];
    for (ssize_t n; (n = ::recv(fd_, piece, sizeof piece, MSG_DONTWAIT)) > 0;) in_.append(piece, n);
    return in_;
  }

private:
  int fd_;
  bool connected_ = false;
  QByteArray in_;
};

TEST_F(ServiceBodyBudget, BytesSentPastARefusedHeadAreNotKeptInMemory) {
  constexpr int kConnections = 8;
  constexpr qint64 kHeld = 64 * 1024; // a head's worth, and one read
  const QByteArray request =
      "POST /v1/nowhere HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n" + QByteArray(512 * 1024, ' ');
  std::vector<std::unique_ptr<RawClient>> clients;
  for (int i = 0; i < kConnections; ++i) {
    clients.push_back(std::make_unique<RawClient>("127.0.0.1", server->port()));
    ASSERT_TRUE(clients.back()->connected());
    clients.back()->send(request);
  }
  ASSERT_TRUE(runUntil(
      [&] { return std::ranges::all_of(clients, [](const auto& c) { return c->received().contains("\r\n\r\n"); }); },
      10000));
  for (const auto& client : clients)
    EXPECT_TRUE(client->received().startsWith("HTTP/1.1 404")) << client->received().left(80).toStdString();
  EXPECT_EQ(server->connections(), kConnections) << "the clients hold their connections open";
  EXPECT_LE(server->unreadBytes(), kConnections * kHeld);
}

} // namespace
} // namespace velmora::service::testing
