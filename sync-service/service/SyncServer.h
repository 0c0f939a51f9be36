#pragma once
// The sync service running in this process: its database and attachment
// folder in the data folder, the sign-in and the routes over them, and a
// TCP server whose every connection is a ServiceConnection. Everything runs
// on the thread that made it, one request's work at a time; every write is
// one transaction, so what was answered is kept, whenever the process ends.

#include "sync-service/service/AssetStore.h"
#include "sync-service/service/CodeMailer.h"
#include "sync-service/service/ServiceConnection.h"
#include "sync-service/service/ServiceDatabase.h"
#include "sync-service/service/ServiceRoutes.h"
#include "sync-service/service/SignIn.h"

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <expected>
#include <memory>

namespace velmora::service {

struct ServerSettings {
  QString dataFolder;
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8787;
  int maxConnections = 1024;
  SignInPolicy signIn;
  RouteLimits routes;
  ConnectionLimits connections;
};

class SyncServer {
public:
  // Opens the data folder and listens; the sentence of what failed
  // otherwise.
  static std::expected<std::unique_ptr<SyncServer>, QString> start(const ServerSettings& settings, CodeMailer& mailer,
                                                                   ServiceLog log, ServiceClock clock);
  ~SyncServer();

  quint16 port() const { return server_.serverPort(); }
  ServiceDatabase& database() { return *db_; }

private:
  SyncServer() = default;
  void accept();

  ServerSettings settings_;
  std::unique_ptr<ServiceDatabase> db_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<SignIn> signIn_;
  std::unique_ptr<ServiceRoutes> routes_;
  QTcpServer server_;
  int connections_ = 0;
};

} // namespace velmora::service
