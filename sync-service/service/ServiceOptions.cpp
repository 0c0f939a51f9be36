#include "sync-service/service/ServiceOptions.h"

#include "sync-service/service/SignIn.h"

#include "core/sync/SyncServiceEndpoint.h"

namespace velmora::service {

namespace {

bool isLoopback(const QHostAddress& address) { return address.isLoopback(); }

std::expected<std::pair<QHostAddress, quint16>, QString> listenAddress(const QString& text) {
  const qsizetype colon = text.lastIndexOf(u':');
  if (colon <= 0) return std::unexpected(QStringLiteral("--listen takes ADDRESS:PORT, such as 127.0.0.1:8787."));
  QString host = text.left(colon);
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  bool number = false;
  const uint port = text.mid(colon + 1).toUInt(&number);
  QHostAddress address;
  if (host == u"localhost") address = QHostAddress::LocalHost;
  else if (!address.setAddress(host)) return std::unexpected(QStringLiteral("“%1” isn’t an IP address to listen on.").arg(host));
  if (!number || port > 65535) return std::unexpected(QStringLiteral("“%1” isn’t a port.").arg(text.mid(colon + 1)));
  return std::pair{address, static_cast<quint16>(port)};
}

std::expected<SmtpSettings, QString> smtpSettings(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"smtp" && scheme != u"smtps") || url.host().isEmpty() || url.path().size() > 1)
    return std::unexpected(QStringLiteral("--smtp takes smtp://host:port or smtps://host:port, with user@ when the relay "
                                          "needs a login."));
  if (!url.password().isEmpty())
    return std::unexpected(QStringLiteral("Give the relay’s password in VELMORA_SYNC_SMTP_PASSWORD, not on the command line."));
  SmtpSettings smtp;
  smtp.host = url.host();
  smtp.implicitTls = scheme == u"smtps";
  smtp.port = static_cast<quint16>(url.port(smtp.implicitTls ? 465 : 587));
  smtp.user = url.userName();
  return smtp;
}

} // namespace

QString ServiceOptions::serviceUrl() const {
  if (publicUrl) return publicUrl->toString();
  const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']'
                                                                            : address.toString();
  return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

QString serviceUsage() {
  return QStringLiteral(
      "Usage: velmora-sync-service <data folder> [--listen ADDRESS:PORT] [--public-url https://…]\n"
      "                            [--smtp smtp[s]://[user@]host[:port] --smtp-from ADDRESS]\n"
      "\n"
      "Keeps accounts, devices, synced rows and attachment files in <data folder> and serves Velmora's\n"
      "sync interface on 127.0.0.1:8787 (or --listen). It speaks plain HTTP: to serve other computers,\n"
      "listen on another address behind a TLS proxy and give the proxy's address as --public-url.\n"
      "Sign-in codes are written to this log unless --smtp names a mail relay; its password is read\n"
      "from VELMORA_SYNC_SMTP_PASSWORD.\n"
      "Point Velmora at the service with VELMORA_SYNC_SERVICE_URL=<its address>.\n");
}

std::expected<ServiceOptions, QString> parseServiceOptions(const QStringList& arguments,
                                                           const std::function<QString(const char*)>& variable) {
  ServiceOptions options;
  std::optional<QString> smtp;
  std::optional<QString> from;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument == u"--help" || argument == u"-h") {
      options.help = true;
      return options;
    }
    if (argument.startsWith(u"--")) {
      if (i + 1 >= arguments.size()) return std::unexpected(argument + QStringLiteral(" needs a value."));
      const QString value = arguments[++i];
      if (argument == u"--listen") {
        auto listen = listenAddress(value);
        if (!listen) return std::unexpected(listen.error());
        options.address = listen->first;
        options.port = listen->second;
      } else if (argument == u"--public-url") {
        const auto endpoint = SyncServiceEndpoint::overriding(value);
        if (!endpoint || endpoint->url().scheme() != u"https")
          return std::unexpected(QStringLiteral("--public-url takes the https address of the TLS proxy, such as "
                                                "https://sync.example.org."));
        options.publicUrl = endpoint->url();
      } else if (argument == u"--smtp") {
        smtp = value;
      } else if (argument == u"--smtp-from") {
        from = value;
      } else {
        return std::unexpected(QStringLiteral("Unknown option %1.").arg(argument));
      }
      continue;
    }
    if (!options.dataFolder.isEmpty()) return std::unexpected(QStringLiteral("Give one data folder."));
    options.dataFolder = argument;
  }
  if (options.dataFolder.isEmpty()) return std::unexpected(QStringLiteral("Give the data folder to keep everything in."));
  if (!isLoopback(options.address) && !options.publicUrl)
    return std::unexpected(QStringLiteral("The service speaks plain HTTP, so it listens on %1 only behind a TLS proxy: "
                                          "give the proxy’s https address with --public-url.")
                               .arg(options.address.toString()));
  if (from && !smtp) return std::unexpected(QStringLiteral("--smtp-from goes with --smtp."));
  if (smtp) {
    auto settings = smtpSettings(*smtp);
    if (!settings) return std::unexpected(settings.error());
    if (!from || !SignIn::normalisedEmail(*from))
      return std::unexpected(QStringLiteral("--smtp needs --smtp-from with the address the codes come from."));
    settings->from = *from;
    settings->password = variable("VELMORA_SYNC_SMTP_PASSWORD");
    options.smtp = std::move(*settings);
  }
  return options;
}

} // namespace velmora::service
