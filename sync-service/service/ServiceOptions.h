#pragma once
// The command line of velmora-sync-service:
//
//   velmora-sync-service <data folder> [--listen ADDRESS:PORT]
//                        [--tls-proxy ADDRESS --public-url https://… [--client-header NAME]]
//                        [--account-quota SIZE]
//                        [--smtp smtp[s]://[user@]host[:port]] [--smtp-from ADDRESS]
//
// It listens on 127.0.0.1:8787 unless told otherwise. It speaks plain HTTP,
// so it listens on an address other than loopback only when --tls-proxy
// says a TLS proxy is in front of it: the address the proxy connects from
// (only its connections are then served, and the client addresses it
// forwards are believed, in X-Forwarded-For or the field --client-header
// names), with --public-url, the proxy's https address, which is what
// Velmora is pointed at. --account-quota bounds what each
// account keeps (bytes, or with K, M, G or T: 10G is the default).
// Without --smtp, sign-in codes are written to the log; with it they are
// mailed (the relay's password comes from VELMORA_SYNC_SMTP_PASSWORD, never
// the command line, and --smtp-from is required).

#include "sync-service/service/SmtpCodeMailer.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace velmora::service {

struct ServiceOptions {
  QString dataFolder;
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8787;
  std::optional<QUrl> publicUrl;
  std::optional<QHostAddress> tlsProxy;
  QByteArray clientField = "x-forwarded-for"; // lower case
  std::int64_t accountQuota = 0;              // 0: the service's default
  std::optional<SmtpSettings> smtp;
  bool help = false;

  // The address Velmora is pointed at.
  QString serviceUrl() const;
};

QString serviceUsage();

// "10G", "500M", "4096": bytes (K, M, G, T in powers of 1024); none when
// the text isn't a positive size.
std::optional<std::int64_t> byteSize(const QString& text);

// `arguments` without the program's name; `variable` reads the environment.
std::expected<ServiceOptions, QString> parseServiceOptions(const QStringList& arguments,
                                                           const std::function<QString(const char*)>& variable);

} // namespace velmora::service
