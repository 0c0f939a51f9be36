#include "sync-service/service/SyncServer.h"

#include "sync-service/service/AttemptTable.h"
#include "sync-service/service/RequestSource.h"
#include "sync-service/service/RowTable.h"
#include "sync-service/service/ServiceKey.h"

#include "core/foundation/PrivateFiles.h"

#include <QDir>

namespace velmora::service {

std::expected<std::unique_ptr<SyncServer>, QString>
SyncServer::start(const ServerSettings& settings, CodeMailer& mailer, ServiceLog log, ServiceClock clock) {
  std::unique_ptr<SyncServer> server(new SyncServer);
  server->settings_ = settings;
  const QString& folder = settings.dataFolder;
  // Made its owner's only, and so made again when an earlier version left it open.
  if (!PrivateFiles::makeFolders(folder) || !PrivateFiles::restrict(folder, PrivateFiles::kFolderMode))
    return std::unexpected(QStringLiteral("The data folder %1 couldn’t be made, or made private.").arg(folder));
  auto key = loadServiceKey(folder, settings.disk);
  if (!key) return std::unexpected(key.error());
  auto db = ServiceDatabase::open(QDir(folder).filePath(QStringLiteral("service.sqlite")));
  if (!db)
    return std::unexpected(QStringLiteral("The database in %1 couldn’t be opened: %2").arg(folder, db.error().detail));
  server->db_ = std::move(*db);
  // Codes kept under an earlier key (or as plain digests) can't be checked any more.
  if (key->madeNow)
    if (auto forgotten = AttemptTable(*server->db_).forgetCodes(); !forgotten)
      return std::unexpected(
          QStringLiteral("The database in %1 couldn’t be updated: %2").arg(folder, forgotten.error().detail));

  server->usage_ = std::make_unique<AccountUsage>(settings.accountQuota);
  auto counted = RowTable(*server->db_).forEachAccountBytes([&](const QString& account, std::int64_t bytes) {
    server->usage_->addRows(account, bytes);
  });
  if (!counted)
    return std::unexpected(
        QStringLiteral("The database in %1 couldn’t be read: %2").arg(folder, counted.error().detail));
  server->assets_ = std::make_unique<AssetStore>(folder, *server->usage_, log, settings.disk);
  server->assets_->sweep();
  server->budget_ = std::make_unique<BodyBudget>(settings.bodies);
  server->signIn_ = std::make_unique<SignIn>(*server->db_, mailer, std::move(clock), log, key->bytes, settings.signIn);
  server->routes_ = std::make_unique<ServiceRoutes>(*server->db_, *server->signIn_, *server->assets_, *server->usage_,
                                                    log, settings.routes);
  server->listener_.accepted = [raw = server.get()](qintptr fd) { raw->accept(static_cast<int>(fd)); };
  if (!server->listener_.listen(settings.address, settings.port))
    return std::unexpected(QStringLiteral("Listening on %1 port %2 failed: %3")
                               .arg(settings.address.toString())
                               .arg(settings.port)
                               .arg(server->listener_.errorString()));
  return server;
}

SyncServer::~SyncServer() {
  listener_.close();
  // Connections go before the routes and budget they use.
  const QObjectList children = listener_.children();
  for (QObject* child : children)
    if (auto* connection = dynamic_cast<ServiceConnection*>(child)) delete connection;
}

qint64 SyncServer::unreadBytes() const {
  qint64 bytes = 0;
  for (QObject* child : listener_.children())
    if (const auto* connection = dynamic_cast<const ServiceConnection*>(child)) bytes += connection->unreadBytes();
  return bytes;
}

void SyncServer::accept(int fd) {
  auto socket = std::make_unique<ServiceSocket>(fd, settings_.connections.readBuffer);
  const bool fromProxy = settings_.tlsProxy && sameHost(socket->peer(), *settings_.tlsProxy);
  // Behind a proxy, anyone else would be speaking plain HTTP past it.
  if (settings_.tlsProxy && !fromProxy) return;
  const QString source = sourceOf(socket->peer());
  if (connections_ >= settings_.maxConnections) return;
  if (!fromProxy && bySource_[source] >= settings_.connectionsPerSource) return;
  ++connections_;
  ++bySource_[source];
  auto* connection = new ServiceConnection(socket.release(), {source, fromProxy}, *routes_, *budget_,
                                           settings_.connections, &listener_);
  QObject::connect(connection, &QObject::destroyed, &listener_, [this, source] {
    --connections_;
    if (--bySource_[source] <= 0) bySource_.erase(source);
  });
}

} // namespace velmora::service
