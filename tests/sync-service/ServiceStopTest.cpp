// How connections and the service end: a client that closes its sending
// half after its requests still gets every answer; the service program
// stopped with SIGTERM leaves its database whole in its file (no WAL to
// carry along in a backup); and behind a TLS proxy only the proxy is
// served, each request counted for the client it forwards.
#include "ServiceFixture.h"

#include <QProcess>
#include <QRegularExpression>

#include <csignal>

#include <sys/socket.h>

namespace velmora::service::testing {
namespace {

using ServiceStop = ServiceFixture;

TEST_F(ServiceStop, ARequestFollowedByAHalfCloseStillGetsItsAnswers) {
  const QByteArray start =
      "{\"proof\":\"" + secret('p').toUtf8() + "\",\"deviceSecret\":\"" + secret('s').toUtf8() + "\"}";
  const QByteArray requests[] = {
      httpRequest("GET", QStringLiteral("v1/auth/options")),
      httpRequest("GET", QStringLiteral("v1/auth/options")) +
          httpRequest("POST", QStringLiteral("v1/auth/start"), start),
  };
  for (const QByteArray& sent : requests) {
    auto socket = connectFrom(QStringLiteral("127.0.0.1"));
    socket->write(sent);
    ASSERT_TRUE(runUntil([&] { return socket->bytesToWrite() == 0; }, 5000));
    ASSERT_EQ(::shutdown(int(socket->socketDescriptor()), SHUT_WR), 0);
    QByteArray answers;
    EXPECT_TRUE(runUntil(
        [&] {
          answers += socket->readAll();
          return socket->state() == QAbstractSocket::UnconnectedState;
        },
        10000));
    answers += socket->readAll();
    EXPECT_EQ(statuses(answers), std::vector<int>(sent.count("HTTP/1.1\r\n"), 200)) << answers.toStdString();
  }
}

TEST(ServiceProgramStop, SigtermLeavesTheDatabaseWholeInItsFile) {
  syncTestApplication();
  QTemporaryDir data;
  QProcess service;
  service.setProcessChannelMode(QProcess::MergedChannels);
  service.start(QStringLiteral(VELMORA_SYNC_SERVICE_PROGRAM),
                {data.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
  ASSERT_TRUE(service.waitForStarted(10000));
  QByteArray said;
  const QRegularExpression listening(QStringLiteral("Listening on 127\\.0\\.0\\.1:(\\d+)"));
  QRegularExpressionMatch port;
  ASSERT_TRUE(runUntil(
      [&] {
        said += service.readAll();
        port = listening.match(QString::fromUtf8(said));
        return port.hasMatch();
      },
      20000))
      << said.toStdString();

  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, quint16(port.captured(1).toUInt()));
  const QByteArray body =
      "{\"proof\":\"" + QByteArray(43, 'p') + "\",\"deviceSecret\":\"" + QByteArray(43, 's') + "\"}";
  socket.write("POST /v1/auth/start HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body);
  QByteArray answer;
  ASSERT_TRUE(runUntil(
      [&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
      },
      10000));
  ASSERT_TRUE((answer + socket.readAll()).startsWith("HTTP/1.1 200"));
  const QString database = data.path() + QStringLiteral("/service.sqlite");
  ASSERT_GT(QFileInfo(database + QStringLiteral("-wal")).size(), 0) << "the answered write waits in the WAL";

  ::kill(pid_t(service.processId()), SIGTERM);
  ASSERT_TRUE(service.waitForFinished(20000));
  EXPECT_EQ(service.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(service.exitCode(), 0);
  EXPECT_FALSE(QFileInfo(database + QStringLiteral("-wal")).size() > 0) << "the WAL was moved into the database";
  auto reopened = ServiceDatabase::open(database);
  ASSERT_TRUE(reopened);
  auto count = (*reopened)->prepare("SELECT COUNT(*) FROM attempts");
  ASSERT_TRUE(count && count->step().value_or(false));
  EXPECT_EQ(count->integer(0), 1);
}

TEST_F(ServiceStop, BehindATlsProxyOnlyTheProxyIsServedAndEachClientCountedApart) {
  server.reset();
  tuned.tlsProxy = QHostAddress(QStringLiteral("127.0.0.2"));
  policy.startsPerSource = 2;
  start(0);
  const QByteArray start =
      "{\"proof\":\"" + secret('p').toUtf8() + "\",\"deviceSecret\":\"" + secret('s').toUtf8() + "\"}";

  const auto [direct, closed] = rawExchange(httpRequest("GET", QStringLiteral("v1/auth/options")), 5000);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(direct.isEmpty()) << "plain HTTP past the proxy is not served";

  const auto startsFor = [&](const QByteArray& forwarded, int count) {
    QByteArray flood;
    for (int i = 0; i < count; ++i)
      flood += httpRequest("POST", QStringLiteral("v1/auth/start"), start, std::nullopt, forwarded);
    flood += httpRequest("GET", QStringLiteral("v1/nothing"), {}, std::nullopt, "Connection: close\r\n");
    const auto [answers, ended] = rawExchange(flood, 10000, QStringLiteral("127.0.0.2"));
    std::vector<int> found = statuses(answers);
    if (!found.empty()) found.pop_back();
    return found;
  };
  EXPECT_EQ(startsFor("X-Forwarded-For: 198.51.100.7, 203.0.113.5\r\n", 3), (std::vector<int>{200, 200, 429}));
  EXPECT_EQ(startsFor("X-Forwarded-For: 203.0.113.6\r\n", 1), std::vector<int>{200}) << "another client";
  EXPECT_EQ(startsFor("X-Forwarded-For: 2001:db8:1:2::5\r\n", 2), (std::vector<int>{200, 200}));
  EXPECT_EQ(startsFor("X-Forwarded-For: 2001:db8:1:2:ffff::9\r\n", 1), std::vector<int>{429})
      << "one IPv6 network is one source";
}

} // namespace
} // namespace velmora::service::testing
