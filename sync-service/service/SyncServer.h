#pragma once
// The sync service running in this process: its database, key and
// attachment folder in the data folder (all its owner's only), the sign-in
// and the routes over them, and a TCP listener whose every connection is a
// ServiceConnection. Everything runs on the thread that made it, one
// request's work at a time; every write is one transaction, so what was
// answered is kept, whenever the process ends.
//
// Connections are bounded twice: `maxConnections` in all and
// `connectionsPerSource` from one source (RequestSource.h), which is less.
// When all are taken, a new connection takes the place of one that is only
// sending its last answer, else, from a source holding fewer than the
// heaviest source, of one of the heaviest's (the one waiting longest for a
// request if it has one, else its oldest), else of the connection of any
// source that has waited longest for a request (idle, or with part of a
// head, or throwing a refused body away), so however many sources fill the
// service, stalling in a head or not, a client that sends its request at
// once still gets in. A connection the service can't take is told so
// before it closes (BusyAnswers.h): 429 past its source's share, 503 when
// none gives way. With a TLS proxy in front (`tlsProxy`), only the
// proxy's connections are served, each request's source is the client the
// proxy names in `clientField`, and a connection counts for the client of
// its latest request (until its first, for the proxy), so the bounds hold
// for each client behind the proxy as they do without it.

#include "sync-service/service/AccountUsage.h"
#include "sync-service/service/AssetStore.h"
#include "sync-service/service/BodyBudget.h"
#include "sync-service/service/BusyAnswers.h"
#include "sync-service/service/CodeMailer.h"
#include "sync-service/service/DurableFile.h"
#include "sync-service/service/ServiceConnection.h"
#include "sync-service/service/ServiceDatabase.h"
#include "sync-service/service/ServiceRoutes.h"
#include "sync-service/service/SignIn.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>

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
  // The field the proxy writes each client's address in (lower case).
  QByteArray clientField = "x-forwarded-for";
  std::int64_t accountQuota = AccountUsage::kDefaultQuota;
  // A file no row names is removed once it is this old (real time: its
  // devices send the rows naming a file before or just after the file), in
  // a look over every account at start and every `collectEveryMs`.
  std::int64_t unnamedFileGraceMs = 60 * 60 * 1000;
  int collectEveryMs = 10 * 60 * 1000;
  // Every connection's answers written and not yet sent, together.
  qint64 answerBytes = 128LL * 1024 * 1024;
  BodyLimits bodies;
  // Sign-in steps' bodies (64 KiB each at most) in a pool of their own, so
  // exchanges never keep anyone from signing in.
  BodyLimits signInBodies{256 * 1024, 16LL * 1024 * 1024};
  SignInPolicy signIn;
  RouteLimits routes;
  ConnectionLimits connections;
  BusyAnswerLimits busy;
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
  const BodyBudget& signInBodies() const { return *signInBudget_; }
  int connections() const { return connections_; }
  // Connections being told the service is busy before they close.
  int busyAnswers() const { return busy_->count(); }
  // The bytes every connection read and holds unread (their requests to come).
  qint64 unreadBytes() const;
  // The bytes of answers written and not yet sent, over every connection.
  qint64 owedBytes() const;
  // Connections waiting for their answers to drain before reading on.
  int heldBack() const;

private:
  class Listener final : public QTcpServer {
  public:
    std::function<void(qintptr)> accepted;

  protected:
    void incomingConnection(qintptr fd) override { accepted(fd); }
  };

  SyncServer() = default;
  void accept(int fd);
  int countFor(const QString& source) const;
  // Makes room for a connection from `source` (any client, when it comes
  // through the proxy); whether it did.
  bool shedFor(const QString& source, bool fromProxy);
  // While every connection's unsent answers are past their budget, closes
  // the connection whose answers waited longest, never `writer` (whose
  // answer was just written).
  void trimAnswers(const ServiceConnection* writer);
  // Of the connections counted for `of` (any, when none), the one waiting
  // longest for its client's request (ServiceConnection::waitingSince()).
  ServiceConnection* longestWaiting(const QString* of) const;
  void count(const QString& source, int delta);
  KernelBuffers kernelBuffers() const {
    return {settings_.connections.sendBuffer, settings_.connections.receiveBuffer};
  }
  // One account's files a turn, so requests are served between them.
  void collectNext();

  ServerSettings settings_;
  std::unique_ptr<ServiceDatabase> db_;
  std::unique_ptr<AccountUsage> usage_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<BodyBudget> budget_;
  std::unique_ptr<BodyBudget> signInBudget_;
  std::unique_ptr<AnswerBudget> answers_;
  std::unique_ptr<BusyAnswers> busy_;
  std::unique_ptr<SignIn> signIn_;
  std::unique_ptr<ServiceRoutes> routes_;
  Listener listener_;
  QTimer collecting_;
  // Gives free memory back to the system a moment after connections closed.
  QTimer givingBack_;
  QStringList toCollect_;
  int connections_ = 0;
  std::map<QString, int> bySource_;
};

} // namespace velmora::service
