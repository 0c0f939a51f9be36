#pragma once
// The sync service in the test's own process: a data folder of its own, a
// free loopback port, a clock the test moves, the codes it would mail kept
// for the test to read; HTTP requests to it through a network access
// manager, and raw bytes through a socket, from 127.0.0.1 or from another
// loopback address standing for another computer. restart() ends the
// service and starts it again on the same folder and port; `tuned` holds
// the settings a test changes before restarting.

#include "tests/Velmora/sync/SyncTestLoop.h"

#include "sync-service/service/EmailAddress.h"
#include "sync-service/service/SyncServer.h"

#include "Velmora/sync/AccountRecords.h"

#include "core/foundation/JsonReader.h"
#include "core/sync/SyncExchangeEnvelope.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

namespace velmora::service::testing {

using velmora::testing::runUntil;
using velmora::testing::syncTestApplication;

// Keeps the codes instead of mailing them; can be told to fail.
class KeptCodes final : public CodeMailer {
public:
  void send(const QString& email, const QString& code, int, std::function<void(std::optional<QString>)> done) override {
    if (failing) return done(QStringLiteral("the relay is down"));
    codes[email] = code;
    everyCode[email].push_back(code);
    done(std::nullopt);
  }
  std::map<QString, QString> codes; // the latest to each address
  std::map<QString, std::vector<QString>> everyCode;
  bool failing = false;
};

struct Reply {
  int status = 0;
  QByteArray body;
  QMap<QByteArray, QByteArray> fields; // lower-case names

  // The "error" sentence of a refusal.
  QString error() const {
    auto document = JsonDocument::parse(body);
    if (!document || !document->root().isObject()) return {};
    auto sentence = document->root().member("error");
    return sentence ? sentence->toString() : QString();
  }
};

struct SignedIn {
  QString accountID;
  QString deviceID;
  QString token;
};

inline SyncRow row(const QString& key, const QString& peer, std::int64_t counter, const std::optional<QString>& value,
                   const SyncClock& clock = {}) {
  SyncVersion version{peer + u':' + QString::number(counter), clock.empty() ? SyncClock{{peer, counter}} : clock,
                      value};
  return {key, SyncProjection::encode(SyncRegister{{version}}).value()};
}

class ServiceFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    start(0);
  }

  void start(quint16 port) {
    ServerSettings settings = tuned;
    if (settings.dataFolder.isEmpty()) settings.dataFolder = folder.path();
    settings.port = port;
    settings.routes = routeLimits;
    settings.signIn = policy;
    auto started = SyncServer::start(
        settings, mailer, [this](const QString& line) { log.append(line); }, [this] { return nowMs; });
    ASSERT_TRUE(started) << started.error().toStdString();
    server = std::move(*started);
  }

  void restart() {
    const quint16 port = server->port();
    server.reset();
    start(port);
  }

  QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }

  Reply request(const QByteArray& method, const QString& path, const QByteArray& body = {},
                const std::optional<QString>& token = std::nullopt) {
    QNetworkRequest req(QUrl(address() + u'/' + path));
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (token) req.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    // A HEAD sent as a custom verb would wait for the body its length announces.
    QNetworkReply* reply = method == "HEAD" ? network.head(req) : network.sendCustomRequest(req, method, body);
    runUntil([&] { return reply->isFinished(); });
    Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}};
    for (const auto& [name, value] : reply->rawHeaderPairs()) out.fields[name.toLower()] = value;
    reply->deleteLater();
    return out;
  }

  // A connection to the service from `local` (127.0.0.x), connected or
  // refused by the time it returns.
  std::unique_ptr<QTcpSocket> connectFrom(const QString& local) {
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(local), 0);
    socket->connectToHost(QHostAddress::LocalHost, server->port());
    // Connected, or already closed again by the service.
    runUntil(
        [&] {
          return socket->state() != QAbstractSocket::HostLookupState &&
                 socket->state() != QAbstractSocket::ConnectingState;
        },
        5000);
    return socket;
  }

  // What the service answers to these bytes, and whether it closed.
  std::pair<QByteArray, bool> rawExchange(const QByteArray& bytes, int waitMs = 3000,
                                          const QString& local = QStringLiteral("127.0.0.1")) {
    const std::unique_ptr<QTcpSocket> connected = connectFrom(local);
    QTcpSocket& socket = *connected;
    socket.write(bytes);
    QByteArray answer;
    runUntil(
        [&] {
          answer += socket.readAll();
          return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    answer += socket.readAll();
    return {answer, socket.state() == QAbstractSocket::UnconnectedState};
  }

  // A request as bytes on the wire.
  static QByteArray httpRequest(const QByteArray& method, const QString& path, const QByteArray& body = {},
                                const std::optional<QString>& token = std::nullopt, const QByteArray& fields = {}) {
    QByteArray out = method + " /" + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n" + fields;
    if (token) out += "Authorization: Bearer " + token->toUtf8() + "\r\n";
    if (!body.isEmpty() || method == "POST" || method == "PUT")
      out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
  }

  // The statuses of the answers in these bytes, in order.
  static std::vector<int> statuses(const QByteArray& answers) {
    std::vector<int> found;
    for (qsizetype at = answers.indexOf("HTTP/1.1 "); at >= 0; at = answers.indexOf("HTTP/1.1 ", at + 1))
      found.push_back(answers.mid(at + 9, 3).toInt());
    return found;
  }

  static QString secret(char fill) { return QString(43, QLatin1Char(fill)); }

  // An attempt started with this device secret; its id.
  QString startAttempt(const QString& deviceSecret, const QString& proof = secret('p'),
                       std::optional<QString> expected = std::nullopt,
                       const QString& deviceName = QStringLiteral("Desk")) {
    QByteArray body = "{\"proof\":\"" + proof.toUtf8() + "\",\"deviceSecret\":\"" + deviceSecret.toUtf8() +
                      "\",\"deviceName\":\"" + deviceName.toUtf8() + "\"";
    if (expected) body += ",\"expectedAccountID\":\"" + expected->toUtf8() + "\"";
    const Reply started = request("POST", QStringLiteral("v1/auth/start"), body + "}");
    EXPECT_EQ(started.status, 200) << started.body.toStdString();
    auto attempt = decodeJson<SignInAttempt>(started.body);
    EXPECT_TRUE(attempt.has_value());
    return attempt ? attempt->id : QString();
  }

  static QByteArray attemptBody(const QString& id, const QString& extraKey = {}, const QString& extraValue = {},
                                const QString& proof = secret('p')) {
    QByteArray body = "{\"id\":\"" + id.toUtf8() + "\",\"proof\":\"" + proof.toUtf8() + "\"";
    if (!extraKey.isEmpty()) body += ",\"" + extraKey.toUtf8() + "\":\"" + extraValue.toUtf8() + "\"";
    return body + "}";
  }

  // Signs in by e-mail code through every step, as the program does.
  SignedIn signIn(const QString& email, const QString& deviceSecret,
                  const QString& deviceName = QStringLiteral("Desk")) {
    const QString id = startAttempt(deviceSecret, secret('p'), std::nullopt, deviceName);
    EXPECT_EQ(
        request("POST", QStringLiteral("v1/auth/email/send"), attemptBody(id, QStringLiteral("email"), email)).status,
        200);
    // Mailed with the domain's ASCII form.
    const QString code = mailer.codes[readEmailAddress(email).value_or(EmailAddress{}).mailed];
    EXPECT_EQ(code.size(), 6);
    const Reply preview =
        request("POST", QStringLiteral("v1/auth/email/verify"), attemptBody(id, QStringLiteral("code"), code));
    EXPECT_TRUE(decodeJson<SignInPreview>(preview.body).has_value()) << preview.body.toStdString();
    const Reply completed = request("POST", QStringLiteral("v1/auth/complete"), attemptBody(id));
    auto session = decodeJson<AccountSession>(completed.body);
    EXPECT_TRUE(session.has_value()) << completed.body.toStdString();
    if (!session) return {};
    nowMs += 60'000; // past the address's resend wait
    return {session->accountID, session->deviceID, deviceSecret};
  }

  // One exchange; the reply's rows by key and its cursor.
  struct Exchanged {
    int status = 0;
    std::map<QString, QString> rows;
    QString cursor;
    bool more = false;
  };
  Exchanged exchange(const SignedIn& device, const std::vector<SyncRow>& rows, const QString& cursor,
                     const QString& path = QStringLiteral("v1/rows/exchange")) {
    SyncExchangeEnvelope envelope{rows, cursor, std::nullopt};
    const Reply reply = request("POST", path, envelope.encoded(), device.token);
    Exchanged out{reply.status, {}, {}, false};
    if (auto answer = SyncExchangeEnvelope::decoded(reply.body)) {
      for (const SyncRow& r : answer->records) out.rows[r.key] = r.state;
      out.cursor = answer->cursor;
      out.more = answer->more.value_or(false);
    }
    return out;
  }

  QCoreApplication& app = syncTestApplication();
  QTemporaryDir folder;
  KeptCodes mailer;
  QStringList log;
  std::int64_t nowMs = 1'800'000'000'000;
  ServerSettings tuned;
  RouteLimits routeLimits;
  SignInPolicy policy;
  std::unique_ptr<SyncServer> server;
  QNetworkAccessManager network;
};

} // namespace velmora::service::testing
