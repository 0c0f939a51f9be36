#pragma once
// The command line of velmora-sync-service:
//
//   velmora-sync-service <data folder> [--listen ADDRESS:PORT]
//                        [--public-url https://…] [--smtp smtp[s]://[user@]host[:port]]
//                        [--smtp-from ADDRESS]
//
// It listens on 127.0.0.1:8787 unless told otherwise. It speaks plain HTTP,
// so an address other than loopback needs --public-url: the https address
// of the TLS proxy in front of it, which is what Velmora is pointed at.
// Without --smtp, sign-in codes are written to the log; with it they are
// mailed (the relay's password comes from VELMORA_SYNC_SMTP_PASSWORD, never
// the command line, and --smtp-from is required).

#include "sync-service/service/SmtpCodeMailer.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <functional>
#include <optional>

namespace velmora::service {

struct ServiceOptions {
  QString dataFolder;
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8787;
  std::optional<QUrl> publicUrl;
  std::optional<SmtpSettings> smtp;
  bool help = false;

  // The address Velmora is pointed at.
  QString serviceUrl() const;
};

QString serviceUsage();

// `arguments` without the program's name; `variable` reads the environment.
std::expected<ServiceOptions, QString> parseServiceOptions(const QStringList& arguments,
                                                           const std::function<QString(const char*)>& variable);

} // namespace velmora::service
