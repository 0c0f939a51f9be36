#pragma once
// Sign-in codes sent as e-mail through a relay: one SMTP conversation per
// code (EHLO, STARTTLS when the relay offers it, AUTH PLAIN when a user is
// configured, MAIL FROM, RCPT TO, DATA, QUIT). "smtps" speaks TLS from the
// start; "smtp" upgrades with STARTTLS when offered and refuses to send a
// password over a connection that stayed plain, unless the relay is on this
// computer. A conversation that takes longer than `timeoutMs` fails.

#include "sync-service/service/CodeMailer.h"

#include <QString>

namespace velmora::service {

struct SmtpSettings {
  QString host;
  quint16 port = 587;
  bool implicitTls = false;
  QString user;
  QString password;
  QString from;
  int timeoutMs = 30'000;
};

class SmtpCodeMailer final : public CodeMailer {
public:
  explicit SmtpCodeMailer(SmtpSettings settings) : settings_(std::move(settings)) {}
  void send(const QString& email, const QString& code, int minutes,
            std::function<void(std::optional<QString> failure)> done) override;

  // The message as it goes after DATA: headers, the text, dot-stuffed,
  // ending in "\r\n.\r\n".
  static QByteArray message(const QString& from, const QString& to, const QString& code, int minutes);

private:
  SmtpSettings settings_;
};

} // namespace velmora::service
