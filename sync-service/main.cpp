// velmora-sync-service: the sync service Velmora talks to, for a person or
// a household running their own (see ServiceOptions.h for its command line).
#include "sync-service/service/ServiceOptions.h"
#include "sync-service/service/SmtpCodeMailer.h"
#include "sync-service/service/StopSignals.h"
#include "sync-service/service/SyncServer.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace velmora::service;

namespace {

// Turns the command line and environment into server settings, starts the server and runs Qt's
// event loop until a stop signal ends it. Log lines from main, from the server and, when no SMTP
// is set, from the code mailer go through one function, which stamps each with the UTC time and
// flushes it to stderr. The mailer is declared before the server, so it is destroyed after it.
void writeLine(const QString& line) {
  const QByteArray text = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8() + ' ' + line.toUtf8() + '\n';
  std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stderr);
  std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("velmora-sync-service"));
  // mid(1) drops the program's own name. An unset variable reaches the parser as an empty string.
  auto options = parseServiceOptions(QCoreApplication::arguments().mid(1),
                                     [](const char* name) { return qEnvironmentVariable(name); });
  // A bad command line exits with 2, a failed start with 1.
  if (!options) {
    std::fprintf(stderr, "%s\n\n%s", options.error().toUtf8().constData(), serviceUsage().toUtf8().constData());
    return 2;
  }
  if (options->help) {
    std::fputs(serviceUsage().toUtf8().constData(), stdout);
    return 0;
  }

  std::unique_ptr<CodeMailer> mailer;
  if (options->smtp)
    mailer = std::make_unique<SmtpCodeMailer>(*options->smtp);
  else
    mailer = std::make_unique<LogCodeMailer>(writeLine);

  ServerSettings settings;
  settings.dataFolder = options->dataFolder;
  settings.address = options->address;
  settings.port = options->port;
  settings.tlsProxy = options->tlsProxy;
  settings.clientField = options->clientField;
  // Zero or less keeps the default quota of ServerSettings.
  if (options->accountQuota > 0) settings.accountQuota = options->accountQuota;
  auto server = SyncServer::start(settings, *mailer, writeLine, [] { return QDateTime::currentMSecsSinceEpoch(); });
  if (!server) {
    writeLine(server.error());
    return 1;
  }
  // Taken back from the running server, so the address line and serviceUrl() below both name the
  // port it reports.
  options->port = (*server)->port();
  writeLine(QStringLiteral("Listening on %1:%2, keeping everything in %3.")
                .arg(options->address.toString())
                .arg(options->port)
                .arg(options->dataFolder));
  writeLine(QStringLiteral("Point Velmora at it with VELMORA_SYNC_SERVICE_URL=%1").arg(options->serviceUrl()));
  writeLine(options->smtp ? QStringLiteral("Sign-in codes are mailed through %1.").arg(options->smtp->host)
                          : QStringLiteral("Sign-in codes are written to this log."));
  writeLine(SignIn::googleSetupSentence());
  // quit() makes exec() return, so a stop signal leads into the ordered shutdown below.
  StopSignals stopSignals([](int) { QCoreApplication::quit(); });
  const int status = QCoreApplication::exec();
  // Closed in order: connections, then the database with its WAL moved into its file.
  server->reset();
  writeLine(QStringLiteral("Stopped; everything is in %1.").arg(options->dataFolder));
  return status;
}
