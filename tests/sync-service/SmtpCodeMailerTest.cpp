// A sign-in code through a mail relay: the conversation a relay of the
// test's own sees (envelope, headers, the code in the text), a relay that
// refuses the recipient, and one that never answers.
#include "ServiceFixture.h"

#include "sync-service/service/SmtpCodeMailer.h"

#include <QTcpServer>

namespace velmora::service::testing {
namespace {

// Answers each command of one conversation; `refuse` answers RCPT with 550.
class TestRelay {
public:
  explicit TestRelay(bool refuse = false, bool silent = false) : refuse_(refuse), silent_(silent) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      socket_ = server_.nextPendingConnection();
      if (silent_) return;
      socket_->write("220 relay ready\r\n");
      QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { read(); });
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QStringList commands;
  QByteArray message;

private:
  void read() {
    buffer_ += socket_->readAll();
    for (;;) {
      if (inData_) {
        const qsizetype end = buffer_.indexOf("\r\n.\r\n");
        if (end < 0) return;
        message = buffer_.left(end + 5);
        buffer_.remove(0, end + 5);
        inData_ = false;
        socket_->write("250 queued\r\n");
        continue;
      }
      const qsizetype end = buffer_.indexOf("\r\n");
      if (end < 0) return;
      const QString line = QString::fromUtf8(buffer_.left(end));
      buffer_.remove(0, end + 2);
      commands << line;
      if (line.startsWith(u"EHLO"))
        socket_->write("250-relay\r\n250 8BITMIME\r\n");
      else if (line.startsWith(u"RCPT") && refuse_)
        socket_->write("550 no such user\r\n");
      else if (line == u"DATA") {
        socket_->write("354 go on\r\n");
        inData_ = true;
      } else if (line == u"QUIT")
        socket_->write("221 bye\r\n");
      else
        socket_->write("250 ok\r\n");
    }
  }

  QTcpServer server_;
  QTcpSocket* socket_ = nullptr;
  QByteArray buffer_;
  bool inData_ = false;
  bool refuse_;
  bool silent_;
};

std::optional<std::optional<QString>> mail(TestRelay& relay, int timeoutMs = 10'000) {
  SmtpCodeMailer mailer(
      {QStringLiteral("127.0.0.1"), relay.port(), false, {}, {}, QStringLiteral("codes@example.org"), timeoutMs});
  std::optional<std::optional<QString>> outcome;
  mailer.send(QStringLiteral("writer@example.com"), QStringLiteral("123456"), 5,
              [&](std::optional<QString> failure) { outcome = failure; });
  runUntil([&] { return outcome.has_value(); });
  return outcome;
}

TEST(SmtpCodeMailer, TheCodeGoesThroughTheRelayOrTheFailureIsSaid) {
  syncTestApplication();
  TestRelay relay;
  const auto sent = mail(relay);
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, std::nullopt);
  ASSERT_GE(relay.commands.size(), 4);
  EXPECT_TRUE(relay.commands[0].startsWith(u"EHLO "));
  EXPECT_EQ(relay.commands[1], QStringLiteral("MAIL FROM:<codes@example.org>"));
  EXPECT_EQ(relay.commands[2], QStringLiteral("RCPT TO:<writer@example.com>"));
  EXPECT_EQ(relay.commands[3], QStringLiteral("DATA"));
  EXPECT_TRUE(relay.message.contains("To: writer@example.com\r\n"));
  EXPECT_TRUE(relay.message.contains("Subject: Your Velmora sign-in code: 123456\r\n"));
  EXPECT_TRUE(relay.message.contains("Your Velmora sign-in code is 123456."));
  EXPECT_TRUE(relay.message.contains("within 5 minutes"));

  TestRelay refusing(true);
  const auto refused = mail(refusing);
  ASSERT_TRUE(refused && *refused);
  EXPECT_TRUE((*refused)->contains(QStringLiteral("550 no such user")));

  TestRelay silent(false, true);
  const auto timedOut = mail(silent, 300);
  ASSERT_TRUE(timedOut && *timedOut);
  EXPECT_TRUE((*timedOut)->contains(QStringLiteral("in time")));
}

} // namespace
} // namespace velmora::service::testing
