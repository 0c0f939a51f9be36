#pragma once
// The sync service running in this process: its database, key and
// attachment folder in the data folder (all its owner's only), the sign-in
// and the routes over them, and a TCP listener whose every connection is a
// ServiceConnection. Everything runs on the thread that made it, one
// request's work at a time; every write is one transaction, so what was
// answered is kept, whenever the process ends.
//
// Connections are bounded twice: `maxConnections` in all and
// `connectionsPerSource` from one source (RequestSource.h), which is less,
// so connections from one source never keep out another's. With a TLS
// proxy in front (`tlsProxy`), only the proxy's connections are served:
// they count against the overall bound only, and each request's source is
// the client the proxy names.

#include "sync-service/service/AccountUsage.h"
#include "sync-service/service/AssetStore.h"
#include "sync-service/service/BodyBudget.h"
#include "sync-service/service/CodeMailer.h"
#include "sync-service/service/DurableFile.h"
#include "sync-service/service/ServiceConnection.h"
#include "sync-service/service/ServiceDatabase.h"
#include "sync-service/service/ServiceRoutes.h"
#include "sync-service/service/SignIn.h"

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace velmora::service {

struct ServerSettings {
  QString dataFolder;
  QHostAddress address = QHostAddress::LocalHost;
  quint16 port = 8787;
  int maxConnections = 1024;
  int connectionsPerSource = 32;
  std::optional<QHostAddress> tlsProxy;
  std::int64_t accountQuota = AccountUsage::kDefaultQuota;
  BodyLimits bodies;
  SignInPolicy signIn;
  RouteLimits routes;
  ConnectionLimits connections;
  DiskCalls disk = DiskCalls::system();
};

class SyncServer {
public:
  // Opens the data folder and listens; the sentence of what failed
  // otherwise.
  static std::expected<std::unique_ptr<SyncServer>, QString> start(const ServerSettings& settings, CodeMailer& mailer,
                                                                   ServiceLog log, ServiceClock clock);
  ~SyncServer();

  quint16 port() const { return listener_.serverPort(); }
  ServiceDatabase& database() { return *db_; }
  const AccountUsage& usage() const { return *usage_; }
  const BodyBudget& bodies() const { return *budget_; }
  int connections() const { return connections_; }
  // The bytes every connection read and holds unread (their requests to come).
  qint64 unreadBytes() const;

private:
  class Listener final : public QTcpServer {
  public:
    std::function<void(qintptr)> accepted;

  protected:
    void incomingConnection(qintptr fd) override { accepted(fd); }
  };

  SyncServer() = default;
  void accept(int fd);

  ServerSettings settings_;
  std::unique_ptr<ServiceDatabase> db_;
  std::unique_ptr<AccountUsage> usage_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<BodyBudget> budget_;
  std::unique_ptr<SignIn> signIn_;
  std::unique_ptr<ServiceRoutes> routes_;
  Listener listener_;
  int connections_ = 0;
  std::map<QString, int> bySource_;
};

} // namespace velmora::service
