/*
 * Turns the command line into a ServiceOptions or one sentence saying what is wrong.
 * parseServiceOptions first walks the arguments, checking most values by themselves through the
 * small parsers above it, and only then checks the options against each other, so their order on
 * the command line doesn't matter. The relay's settings are put together last, from two options
 * and one environment variable. Nothing is opened or connected here.
 */
#include "sync-service/service/ServiceOptions.h"

#include "sync-service/service/EmailAddress.h"

#include "core/sync/SyncServiceEndpoint.h"

#include <QRegularExpression>

#include <limits>

namespace velmora::service {

namespace {

bool isLoopback(const QHostAddress& address) {
  return address.isLoopback();
}

std::expected<QHostAddress, QString> hostAddress(QString host) {
  // An IPv6 address is written in brackets before a port, but QHostAddress takes it bare: "[::1]"
  // becomes "::1".
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  QHostAddress address;
  // The one name that is accepted, always as the IPv4 loopback address; other names are not looked
  // up.
  if (host == u"localhost")
    address = QHostAddress::LocalHost;
  else if (!address.setAddress(host))
    return std::unexpected(QStringLiteral("“%1” isn’t an IP address.").arg(host));
  return address;
}

std::expected<std::pair<QHostAddress, quint16>, QString> listenAddress(const QString& text) {
  // The last colon splits address from port, since an IPv6 address has colons of its own:
  // "[::1]:8787" gives "[::1]" and "8787". No colon (-1) and an empty address (0) are both
  // refused.
  const qsizetype colon = text.lastIndexOf(u':');
  if (colon <= 0) return std::unexpected(QStringLiteral("--listen takes ADDRESS:PORT, such as 127.0.0.1:8787."));
  auto address = hostAddress(text.left(colon));
  if (!address) return std::unexpected(address.error());
  bool number = false;
  const uint port = text.mid(colon + 1).toUInt(&number);
  // The range is checked while the number is still a uint; cast first, 65537 would quietly become
  // port 1.
  if (!number || port > 65535) return std::unexpected(QStringLiteral("“%1” isn’t a port.").arg(text.mid(colon + 1)));
  return std::pair{*address, static_cast<quint16>(port)};
}

std::expected<SmtpSettings, QString> smtpSettings(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"smtp" && scheme != u"smtps") || url.host().isEmpty() || url.path().size() > 1)
    return std::unexpected(
        QStringLiteral("--smtp takes smtp://host:port or smtps://host:port, with user@ when the relay "
                       "needs a login."));
  // Refused rather than ignored, because other users of a computer can often see the command lines
  // of its processes.
  if (!url.password().isEmpty())
    return std::unexpected(
        QStringLiteral("Give the relay’s password in VELMORA_SYNC_SMTP_PASSWORD, not on the command line."));
  SmtpSettings smtp;
  smtp.host = url.host();
  smtp.implicitTls = scheme == u"smtps";
  // A port in the URL wins; without one, smtps gets 465, where TLS starts at once, and smtp gets
  // 587, the submission port.
  smtp.port = static_cast<quint16>(url.port(smtp.implicitTls ? 465 : 587));
  smtp.user = url.userName();
  return smtp;
}

} // namespace

QString ServiceOptions::serviceUrl() const {
  if (publicUrl) return publicUrl->toString();
  const QString host =
      address.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + address.toString() + u']' : address.toString();
  return QStringLiteral("http://%1:%2").arg(host).arg(port);
}

// A unit becomes a shift: "10G" is 10 << 30 = 10737418240, and "4096" has shift 0. Only one letter
// is taken off, so "10GB" is left whole and fails as a number. Zero is refused, which keeps it
// free to mean the default in accountQuota.
std::optional<std::int64_t> byteSize(const QString& text) {
  static constexpr std::pair<char16_t, int> units[] = {{u'K', 10}, {u'M', 20}, {u'G', 30}, {u'T', 40}};
  QString digits = text.trimmed().toUpper();
  int shift = 0;
  for (const auto& [unit, bits] : units)
    if (digits.endsWith(QChar(unit))) {
      shift = bits;
      digits.chop(1);
      break;
    }
  bool number = false;
  const qlonglong value = digits.toLongLong(&number);
  // Comparing with the limit shifted down tests for overflow without causing it: with T the
  // largest value is 8388607, and "8388608T" is refused.
  if (!number || value <= 0 || value > (std::numeric_limits<std::int64_t>::max() >> shift)) return std::nullopt;
  return std::int64_t(value) << shift;
}

// The default address, port and quota are written out in this text, so a change to any of them has
// to be made here too.
QString serviceUsage() {
  return QStringLiteral(
      "Usage: velmora-sync-service <data folder> [--listen ADDRESS:PORT]\n"
      "                            [--tls-proxy ADDRESS --public-url https://… [--client-header NAME]]\n"
      "                            [--account-quota SIZE]\n"
      "                            [--smtp smtp[s]://[user@]host[:port] --smtp-from ADDRESS]\n"
      "\n"
      "Keeps accounts, devices, synced rows and attachment files in <data folder> and serves Velmora's\n"
      "sync interface on 127.0.0.1:8787 (or --listen). It speaks plain HTTP: to serve other computers,\n"
      "put a TLS proxy in front, name the address it connects from with --tls-proxy and its https\n"
      "address with --public-url; only the proxy is then served, and each request counts for the client\n"
      "the proxy names in X-Forwarded-For (or the field --client-header names). Each account keeps at most\n"
      "--account-quota (bytes, or with K, M, G or T; 10G unless told).\n"
      "Sign-in codes are written to this log unless --smtp names a mail relay; its password is read\n"
      "from VELMORA_SYNC_SMTP_PASSWORD.\n"
      "Point Velmora at the service with VELMORA_SYNC_SERVICE_URL=<its address>.\n");
}

std::expected<ServiceOptions, QString> parseServiceOptions(const QStringList& arguments,
                                                           const std::function<QString(const char*)>& variable) {
  ServiceOptions options;
  std::optional<QString> smtp;
  std::optional<QString> from;
  std::optional<QByteArray> clientField;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // Ends the parse at once, so help is given even without a data folder; a mistake before it is
    // still reported instead.
    if (argument == u"--help" || argument == u"-h") {
      options.help = true;
      return options;
    }
    if (argument.startsWith(u"--")) {
      // Every option from here on takes the next argument as its value, even one that starts with
      // dashes. A repeated option replaces the earlier value, while a second data folder is an
      // error.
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
      } else if (argument == u"--tls-proxy") {
        auto proxy = hostAddress(value);
        if (!proxy)
          return std::unexpected(QStringLiteral("--tls-proxy takes the IP address the proxy connects from: ") +
                                 proxy.error());
        options.tlsProxy = *proxy;
      } else if (argument == u"--client-header") {
        // These are the characters HTTP allows in a field name, so a space or a colon is refused.
        static const QRegularExpression token(QStringLiteral("^[A-Za-z0-9!#$%&'*+.^_`|~-]+$"));
        if (!token.match(value).hasMatch())
          return std::unexpected(QStringLiteral("--client-header takes the name of a header field, such as "
                                                "X-Real-IP."));
        // Lower case like the default in ServiceOptions. It is kept aside until the end, so that a
        // name given without --tls-proxy can be told from the default.
        clientField = value.toLower().toLatin1();
      } else if (argument == u"--account-quota") {
        const auto quota = byteSize(value);
        if (!quota) return std::unexpected(QStringLiteral("--account-quota takes a size, such as 10G or 500M."));
        options.accountQuota = *quota;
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
  if (options.dataFolder.isEmpty())
    return std::unexpected(QStringLiteral("Give the data folder to keep everything in."));
  // Without this check, sign-ins and synced data could cross the network unencrypted.
  if (!isLoopback(options.address) && !options.tlsProxy)
    return std::unexpected(QStringLiteral("The service speaks plain HTTP, so it listens on %1 only behind a TLS proxy: "
                                          "give the address the proxy connects from with --tls-proxy, and its https "
                                          "address with --public-url.")
                               .arg(options.address.toString()));
  if (options.tlsProxy && !options.publicUrl)
    return std::unexpected(QStringLiteral("--tls-proxy goes with --public-url, the proxy’s https address."));
  if (clientField && !options.tlsProxy)
    return std::unexpected(QStringLiteral("--client-header goes with --tls-proxy: only the proxy names clients."));
  if (clientField) options.clientField = *clientField;
  if (from && !smtp) return std::unexpected(QStringLiteral("--smtp-from goes with --smtp."));
  if (smtp) {
    // Parsed only now, so a wrong --smtp is reported after the checks above. smtpSettings knows
    // just the URL; the sender and the password are filled in here.
    auto settings = smtpSettings(*smtp);
    if (!settings) return std::unexpected(settings.error());
    if (!from || !readEmailAddress(*from))
      return std::unexpected(QStringLiteral("--smtp needs --smtp-from with the address the codes come from."));
    settings->from = *from;
    settings->password = variable("VELMORA_SYNC_SMTP_PASSWORD");
    options.smtp = std::move(*settings);
  }
  return options;
}

} // namespace velmora::service
