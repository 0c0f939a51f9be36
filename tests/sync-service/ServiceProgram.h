#pragma once
// velmora-sync-service as a program of its own, for the tests that measure
// what only a separate process shows (the kernel's memory for its sockets):
// started on a free loopback port with a data folder of the test's, its log
// read as it goes (sign-in codes come there), spoken to with plain requests,
// one connection each, and stopped with the test.

#include "tests/Velmora/sync/SyncTestLoop.h"

#include "Velmora/sync/AccountRecords.h"

#include "core/foundation/JsonReader.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <optional>

namespace velmora::service::testing {

class ServiceProgram {
public:
  struct Answer {
    int status = 0;
    QByteArray body;
  };

  ServiceProgram() {
    velmora::testing::syncTestApplication();
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QStringLiteral(VELMORA_SYNC_SERVICE_PROGRAM),
                   {data_.path(), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
    if (!process_.waitForStarted(10000)) return;
    const QRegularExpression listening(QStringLiteral("Listening on 127\\.0\\.0\\.1:(\\d+)"));
    velmora::testing::runUntil(
        [&] {
          const QRegularExpressionMatch found = listening.match(QString::fromUtf8(log()));
          if (found.hasMatch()) port_ = quint16(found.captured(1).toUInt());
          return port_ != 0 || process_.state() == QProcess::NotRunning;
        },
        20000);
  }
  ~ServiceProgram() {
    process_.terminate();
    if (!process_.waitForFinished(20000)) process_.kill();
  }

  quint16 port() const { return port_; }
  bool running() const { return process_.state() == QProcess::Running; }
  qint64 pid() const { return process_.processId(); }
  // Everything it wrote so far.
  const QByteArray& log() {
    log_ += process_.readAll();
    return log_;
  }

  // One request on a connection of its own, answered within `waitMs`.
  Answer ask(const QByteArray& method, const QString& path, const QByteArray& body = {},
             const std::optional<QString>& token = std::nullopt, int waitMs = 60000) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    QByteArray request = method + " /" + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    if (token) request += "Authorization: Bearer " + token->toUtf8() + "\r\n";
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket.write(request);
    QByteArray bytes;
    velmora::testing::runUntil(
        [&] {
          bytes += socket.readAll();
          return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    bytes += socket.readAll();
    const qsizetype end = bytes.indexOf("\r\n\r\n");
    if (!bytes.startsWith("HTTP/1.1 ") || end < 0) return {};
    return {bytes.mid(9, 3).toInt(), bytes.mid(end + 4)};
  }

  // Signs in with the code the service writes to its log; the device's token.
  std::optional<QString> signIn(const QString& email) {
    const QString proof(43, QLatin1Char('p'));
    const QString token(43, QLatin1Char('t'));
    const Answer started = ask("POST", QStringLiteral("v1/auth/start"),
                               "{\"proof\":\"" + proof.toUtf8() + "\",\"deviceSecret\":\"" + token.toUtf8() + "\"}");
    const auto attempt = decodeJson<SignInAttempt>(started.body);
    if (!attempt) return std::nullopt;
    const QByteArray step = "{\"id\":\"" + attempt->id.toUtf8() + "\",\"proof\":\"" + proof.toUtf8() + "\"";
    if (ask("POST", QStringLiteral("v1/auth/email/send"), step + ",\"email\":\"" + email.toUtf8() + "\"}").status !=
        200)
      return std::nullopt;
    const QRegularExpression mailed(
        QStringLiteral("Sign-in code for %1: (\\d{6})").arg(QRegularExpression::escape(email)));
    QString code;
    velmora::testing::runUntil(
        [&] {
          const QRegularExpressionMatch found = mailed.match(QString::fromUtf8(log()));
          if (found.hasMatch()) code = found.captured(1);
          return !code.isEmpty();
        },
        10000);
    if (ask("POST", QStringLiteral("v1/auth/email/verify"), step + ",\"code\":\"" + code.toUtf8() + "\"}").status !=
        200)
      return std::nullopt;
    if (ask("POST", QStringLiteral("v1/auth/complete"), step + "}").status != 200) return std::nullopt;
    return token;
  }

private:
  QTemporaryDir data_;
  QProcess process_;
  quint16 port_ = 0;
  QByteArray log_;
};

} // namespace velmora::service::testing
