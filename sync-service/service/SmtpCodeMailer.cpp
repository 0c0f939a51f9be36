/*
 * Delivers sign-in codes by building a complete mail message and walking it through an SMTP
 * exchange driven by socket events. Incoming bytes are gathered into whole replies, and each reply
 * is checked against the current step before the next command goes out. Acceptance of the message,
 * an unexpected reply, a socket error, a disconnect or the timeout ends the exchange, whichever
 * comes first. The outcome is then reported once, and the conversation object deletes itself.
 */
#include "sync-service/service/SmtpCodeMailer.h"

#include "core/sync/SyncServiceEndpoint.h"

#include <QDateTime>
#include <QHostInfo>
#include <QSslSocket>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace velmora::service {

namespace {

// One conversation: each reply of the relay moves it one step on.
class SmtpConversation final : public QObject {
public:
  SmtpConversation(const SmtpSettings& settings, QByteArray to, QByteArray message,
                   std::function<void(std::optional<QString>)> done)
      : settings_(settings), to_(std::move(to)), message_(std::move(message)), done_(std::move(done)) {
    connect(&socket_, &QSslSocket::readyRead, this, [this] { read(); });
    connect(&socket_, &QSslSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { end(QStringLiteral("the relay: ") + socket_.errorString()); });
    connect(&socket_, &QSslSocket::disconnected, this,
            [this] { end(QStringLiteral("the relay closed the connection")); });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { end(QStringLiteral("the relay didn’t answer in time")); });
    // Started once and not restarted by replies, so the limit covers the whole conversation,
    // connecting included.
    timer_.start(settings_.timeoutMs);
    if (settings_.implicitTls)
      socket_.connectToHostEncrypted(settings_.host, settings_.port);
    else
      socket_.connectToHost(settings_.host, settings_.port);
  }

private:
  // The step names the reply being waited for, so it is set as the command goes out: after "MAIL
  // FROM" it is `from`, and the next 250 leads to "RCPT TO".
  enum class Step { greeting, hello, startTls, helloAgain, auth, from, to, data, body, quit };

  void send(const QByteArray& line) { socket_.write(line + "\r\n"); }

  // TCP may split or join replies, so an unfinished line stays in buffer_ until more bytes arrive.
  void read() {
    buffer_ += socket_.readAll();
    // A reply is lines "NNN-…" ending with a line "NNN …".
    for (;;) {
      const qsizetype end = buffer_.indexOf("\r\n");
      if (end < 0) return;
      const QByteArray line = buffer_.left(end);
      buffer_.remove(0, end + 2);
      reply_ += line + '\n';
      // For "250-relay" then "250 STARTTLS", the first line has '-' at index 3 and is only
      // collected; the second completes the reply, and step() gets 250 with both lines. A line
      // without a leading number yields 0, which no step accepts.
      if (line.size() >= 4 && line[3] == '-') continue;
      const int code = line.left(3).toInt();
      const QByteArray whole = reply_;
      reply_.clear();
      step(code, whole);
      // end() only schedules the deletion, so finished_ can still be read here; whatever is left
      // in the buffer is ignored.
      if (finished_) return;
    }
  }

  void step(int code, const QByteArray& reply) {
    const auto expect = [&](int wanted) {
      // 251 means the relay will forward for a recipient who isn't local, so it counts as
      // acceptance too.
      if (code == wanted || (wanted == 250 && code == 251)) return true;
      end(QStringLiteral("the relay answered “%1”").arg(QString::fromUtf8(reply.trimmed())));
      return false;
    };
    const QByteArray name =
        QHostInfo::localHostName().toUtf8().isEmpty() ? "localhost" : QHostInfo::localHostName().toUtf8();
    switch (step_) {
    case Step::greeting:
      if (!expect(220)) return;
      send("EHLO " + name);
      step_ = Step::hello;
      return;
    case Step::hello:
    case Step::helloAgain: {
      if (!expect(250)) return;
      const bool offersTls = reply.toUpper().contains("STARTTLS");
      // The second greeting, sent over TLS, must not ask for STARTTLS again; checking both the
      // step and the encryption prevents a loop.
      if (step_ == Step::hello && !socket_.isEncrypted() && offersTls) {
        send("STARTTLS");
        step_ = Step::startTls;
        return;
      }
      if (!settings_.user.isEmpty()) {
        if (!socket_.isEncrypted() && !SyncServiceEndpoint::isLoopbackHost(settings_.host.toLower()))
          return end(QStringLiteral("the relay offers no encryption, so the password wasn’t sent"));
        // PLAIN takes an empty authorisation identity, the user and the password, separated by NUL
        // bytes: "a" and "b" become 00 61 00 62, sent as "AGEAYg==". The NULs are chars because a
        // "\0" literal would append nothing.
        const QByteArray plain = '\0' + settings_.user.toUtf8() + '\0' + settings_.password.toUtf8();
        send("AUTH PLAIN " + plain.toBase64());
        step_ = Step::auth;
        return;
      }
      sendFrom();
      return;
    }
    case Step::startTls:
      if (!expect(220)) return;
      // A new EHLO must wait for the finished handshake, since the relay's earlier answer no
      // longer counts after TLS starts. `name` is copied because this call will have returned by
      // then.
      connect(&socket_, &QSslSocket::encrypted, this, [this, name] {
        send("EHLO " + name);
        step_ = Step::helloAgain;
      });
      socket_.startClientEncryption();
      return;
    case Step::auth:
      if (!expect(235)) return;
      sendFrom();
      return;
    case Step::from:
      if (!expect(250)) return;
      send("RCPT TO:<" + to_ + ">");
      step_ = Step::to;
      return;
    case Step::to:
      if (!expect(250)) return;
      send("DATA");
      step_ = Step::data;
      return;
    case Step::data:
      if (!expect(354)) return;
      // Written without send(): the message already ends with its closing dot line, and another
      // line end would reach the relay as an empty command.
      socket_.write(message_);
      step_ = Step::body;
      return;
    case Step::body:
      if (!expect(250)) return;
      send("QUIT");
      step_ = Step::quit;
      // The 250 after the body means the relay has taken the message, so success doesn't depend on
      // its answer to QUIT.
      end(std::nullopt);
      return;
    case Step::quit: return;
    }
  }

  void sendFrom() {
    send("MAIL FROM:<" + settings_.from.toUtf8() + ">");
    step_ = Step::from;
  }

  void end(std::optional<QString> failure) {
    // Disconnecting below can raise `disconnected` and come back here; the flag, set beforehand,
    // keeps that from reporting a second outcome or calling the moved-out callback.
    if (finished_) return;
    finished_ = true;
    timer_.stop();
    auto done = std::move(done_);
    socket_.disconnectFromHost();
    // Deletion is deferred because read() or a socket signal may still be on the stack.
    deleteLater();
    done(std::move(failure));
  }

  SmtpSettings settings_;
  QByteArray to_;
  QByteArray message_;
  std::function<void(std::optional<QString>)> done_;
  QSslSocket socket_;
  QTimer timer_;
  QByteArray buffer_;
  QByteArray reply_;
  Step step_ = Step::greeting;
  bool finished_ = false;
};

} // namespace

QByteArray SmtpCodeMailer::message(const QString& from, const QString& to, const QString& code, int minutes) {
  const QString text = QStringLiteral("Your Velmora sign-in code is %1.\r\n\r\nEnter it in Velmora's Account settings "
                                      "within %2 minutes. If you didn't ask to sign in, you can ignore this message.")
                           .arg(code)
                           .arg(minutes);
  QByteArray out;
  out += "From: " + from.toUtf8() + "\r\n";
  out += "To: " + to.toUtf8() + "\r\n";
  out += "Subject: Your Velmora sign-in code: " + code.toUtf8() + "\r\n";
  out += "Date: " + QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toUtf8() + "\r\n";
  out += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@velmora-sync-service>\r\n";
  out += "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  for (const QByteArray& line : text.toUtf8().split('\n')) {
    QByteArray kept = line;
    if (kept.endsWith('\r')) kept.chop(1);
    // A lone "." would end the message early, so a leading dot is doubled and the relay removes
    // the extra one: ".x" travels as "..x". The real end marker is added after this loop.
    if (kept.startsWith('.')) kept.prepend('.');
    out += kept + "\r\n";
  }
  out += ".\r\n";
  return out;
}

void SmtpCodeMailer::send(const QString& email, const QString& code, int minutes,
                          std::function<void(std::optional<QString> failure)> done) {
  // Nobody keeps the pointer: the conversation frees itself in end(). It holds its own copy of the
  // settings, so it doesn't depend on this mailer staying alive, but it does need a running event
  // loop.
  new SmtpConversation(settings_, email.toUtf8(), message(settings_.from, email, code, minutes), std::move(done));
}

} // namespace velmora::service
