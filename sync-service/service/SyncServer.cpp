#include "sync-service/service/SyncServer.h"

#include <QDir>

namespace velmora::service {

std::expected<std::unique_ptr<SyncServer>, QString> SyncServer::start(const ServerSettings& settings, CodeMailer& mailer,
                                                                       ServiceLog log, ServiceClock clock) {
  std::unique_ptr<SyncServer> server(new SyncServer);
  server->settings_ = settings;
  if (!QDir().mkpath(settings.dataFolder))
    return std::unexpected(QStringLiteral("The data folder %1 couldn’t be made.").arg(settings.dataFolder));
  auto db = ServiceDatabase::open(QDir(settings.dataFolder).filePath(QStringLiteral("service.sqlite")));
  if (!db) return std::unexpected(QStringLiteral("The database in %1 couldn’t be opened: %2").arg(settings.dataFolder, db.error().detail));
  server->db_ = std::move(*db);
  server->assets_ = std::make_unique<AssetStore>(settings.dataFolder);
  server->assets_->sweep();
  server->signIn_ = std::make_unique<SignIn>(*server->db_, mailer, std::move(clock), log, settings.signIn);
  server->routes_ = std::make_unique<ServiceRoutes>(*server->db_, *server->signIn_, *server->assets_, log, settings.routes);
  QObject::connect(&server->server_, &QTcpServer::newConnection, &server->server_, [raw = server.get()] { raw->accept(); });
  if (!server->server_.listen(settings.address, settings.port))
    return std::unexpected(QStringLiteral("Listening on %1 port %2 failed: %3")
                               .arg(settings.address.toString())
                               .arg(settings.port)
                               .arg(server->server_.errorString()));
  return server;
}

SyncServer::~SyncServer() {
  server_.close();
  // Connections go before the routes they use.
  const QObjectList children = server_.children();
  for (QObject* child : children)
    if (auto* connection = dynamic_cast<ServiceConnection*>(child)) delete connection;
}

void SyncServer::accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    if (connections_ >= settings_.maxConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++connections_;
    auto* connection = new ServiceConnection(socket, *routes_, settings_.connections, &server_);
    QObject::connect(connection, &QObject::destroyed, &server_, [this] { --connections_; });
  }
}

} // namespace velmora::service
