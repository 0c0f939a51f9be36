#include "sync-service/service/SyncServer.h"

#include "sync-service/service/AssetReferences.h"
#include "sync-service/service/AttemptTable.h"
#include "sync-service/service/RequestSource.h"
#include "sync-service/service/RowTable.h"
#include "sync-service/service/ServiceKey.h"

#include "core/foundation/PrivateFiles.h"

#include <QDateTime>
#include <QDir>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora::service {

namespace {

// Connections free their buffers into the allocator, which keeps the pages
// (between blocks still in use, they never go back by themselves): a
// thousand connections gone would leave the process hundreds of megabytes
// bigger than it is.
void giveFreeMemoryBack() {
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
}

// After connections close, the free memory goes back this long later: at
// most once in that time however many close, so it costs next to nothing.
constexpr int kGiveBackAfterMs = 1000;

} // namespace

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
  // Addresses kept as an earlier service read them are found by today's spelling.
  if (auto folded = AccountTable(*server->db_).foldEmails(); !folded)
    return std::unexpected(
        QStringLiteral("The database in %1 couldn’t be updated: %2").arg(folder, folded.error().detail));
  // Codes kept under an earlier key (or as plain digests) can't be checked any more.
  if (key->madeNow)
    if (auto forgotten = AttemptTable(*server->db_).forgetCodes(); !forgotten)
      return std::unexpected(
          QStringLiteral("The database in %1 couldn’t be updated: %2").arg(folder, forgotten.error().detail));

  AssetReferences references(*server->db_);
  if (auto prepared = references.prepare(); !prepared)
    return std::unexpected(
        QStringLiteral("The database in %1 couldn’t be updated: %2").arg(folder, prepared.error().detail));
  server->usage_ = std::make_unique<AccountUsage>(settings.accountQuota);
  const auto addRows = [&](const QString& account, std::int64_t bytes) { server->usage_->addRows(account, bytes); };
  auto counted = RowTable(*server->db_).forEachAccountBytes(addRows);
  if (counted) counted = references.forEachAccountCost(addRows);
  if (!counted)
    return std::unexpected(
        QStringLiteral("The database in %1 couldn’t be read: %2").arg(folder, counted.error().detail));
  server->assets_ = std::make_unique<AssetStore>(folder, *server->usage_, log, settings.disk);
  server->assets_->sweep();
  server->budget_ = std::make_unique<BodyBudget>(settings.bodies);
  server->signInBudget_ = std::make_unique<BodyBudget>(settings.signInBodies);
  server->answers_ = std::make_unique<AnswerBudget>(settings.answerBytes);
  server->busy_ = std::make_unique<BusyAnswers>(settings.busy);
  server->signIn_ = std::make_unique<SignIn>(*server->db_, mailer, std::move(clock), log, key->bytes, settings.signIn);
  if (auto restored = server->signIn_->restoreCounts(); !restored)
    return std::unexpected(
        QStringLiteral("The database in %1 couldn’t be read: %2").arg(folder, restored.error().detail));
  server->routes_ = std::make_unique<ServiceRoutes>(*server->db_, *server->signIn_, *server->assets_, *server->usage_,
                                                    log, settings.routes);
  server->listener_.accepted = [raw = server.get()](qintptr fd) { raw->accept(static_cast<int>(fd)); };
  QObject::connect(&server->collecting_, &QTimer::timeout, &server->collecting_, [raw = server.get()] {
    if (!raw->toCollect_.isEmpty()) return; // the last look is still going
    raw->toCollect_ = raw->assets_->accounts();
    raw->collectNext();
  });
  server->collecting_.start(std::max(settings.collectEveryMs, 1));
  server->toCollect_ = server->assets_->accounts();
  server->collectNext();
  if (!server->listener_.listen(settings.address, settings.port))
    return std::unexpected(QStringLiteral("Listening on %1 port %2 failed: %3")
                               .arg(settings.address.toString())
                               .arg(settings.port)
                               .arg(server->listener_.errorString()));
  // Before any connection comes, so none is offered a wider window than its buffer.
  setKernelBuffers(static_cast<int>(server->listener_.socketDescriptor()), server->kernelBuffers());
  server->givingBack_.setSingleShot(true);
  QObject::connect(&server->givingBack_, &QTimer::timeout, &server->givingBack_, [] { giveFreeMemoryBack(); });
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

qint64 SyncServer::owedBytes() const {
  qint64 bytes = 0;
  for (QObject* child : listener_.children())
    if (const auto* connection = dynamic_cast<const ServiceConnection*>(child)) bytes += connection->owedBytes();
  return bytes;
}

int SyncServer::heldBack() const {
  int count = 0;
  for (QObject* child : listener_.children())
    if (const auto* connection = dynamic_cast<const ServiceConnection*>(child)) count += connection->heldBack();
  return count;
}

void SyncServer::collectNext() {
  if (toCollect_.isEmpty()) return;
  const QString account = toCollect_.takeFirst();
  auto named = AssetReferences(*db_).of(account);
  if (named) assets_->collect(account, *named, QDateTime::currentMSecsSinceEpoch() - settings_.unnamedFileGraceMs);
  QMetaObject::invokeMethod(
      &collecting_, [this] { collectNext(); }, Qt::QueuedConnection);
}

int SyncServer::countFor(const QString& source) const {
  const auto found = bySource_.find(source);
  return found == bySource_.end() ? 0 : found->second;
}

void SyncServer::count(const QString& source, int delta) {
  connections_ += delta;
  if ((bySource_[source] += delta) <= 0) bySource_.erase(source);
}

void SyncServer::trimAnswers(const ServiceConnection* writer) {
  while (answers_->over()) {
    ServiceConnection* longest = nullptr;
    std::optional<std::chrono::steady_clock::time_point> since;
    for (QObject* child : listener_.children()) {
      auto* connection = dynamic_cast<ServiceConnection*>(child);
      if (!connection || connection == writer || !connection->ended) continue;
      const auto owed = connection->owedSince();
      if (owed && (!since || *owed < *since)) {
        longest = connection;
        since = owed;
      }
    }
    if (!longest) return;
    longest->drop(); // its unsent answers are given back at once
  }
}

ServiceConnection* SyncServer::longestWaiting(const QString* of) const {
  ServiceConnection* longest = nullptr;
  std::optional<std::chrono::steady_clock::time_point> since;
  for (QObject* child : listener_.children()) {
    auto* connection = dynamic_cast<ServiceConnection*>(child);
    if (!connection || !connection->ended || (of && connection->countedSource() != *of)) continue;
    const auto waiting = connection->waitingSince();
    if (waiting && (!since || *waiting < *since)) {
      longest = connection;
      since = waiting;
    }
  }
  return longest;
}

bool SyncServer::shedFor(const QString& source, bool fromProxy) {
  for (QObject* child : listener_.children())
    if (auto* connection = dynamic_cast<ServiceConnection*>(child);
        connection && connection->ended && connection->ending()) {
      connection->drop();
      return true;
    }
  const auto heaviest =
      std::ranges::max_element(bySource_, [](const auto& a, const auto& b) { return a.second < b.second; });
  // Only a source that would still hold more than the new one once it lost
  // one; through the proxy the new one's client is not known yet.
  const int mine = fromProxy ? 0 : countFor(source);
  if (heaviest != bySource_.end() && heaviest->second > mine + 1) {
    // The heaviest's connection waiting longest for a request, else its oldest.
    ServiceConnection* shed = longestWaiting(&heaviest->first);
    for (QObject* child : listener_.children()) {
      if (shed) break;
      auto* connection = dynamic_cast<ServiceConnection*>(child);
      if (connection && connection->ended && connection->countedSource() == heaviest->first) shed = connection;
    }
    if (shed) {
      shed->drop(); // counted out at once
      return true;
    }
  }
  // Every source holds about as many: the connection, whoever's, that has
  // waited longest for a request it may never finish.
  if (ServiceConnection* shed = longestWaiting(nullptr)) {
    shed->drop();
    return true;
  }
  return false;
}

void SyncServer::accept(int fd) {
  auto socket = std::make_unique<ServiceSocket>(fd, settings_.connections.readBuffer, answers_.get(), kernelBuffers());
  const bool fromProxy = settings_.tlsProxy && sameHost(socket->peer(), *settings_.tlsProxy);
  // Behind a proxy, anyone else would be speaking plain HTTP past it.
  if (settings_.tlsProxy && !fromProxy) return;
  // The proxy's connections count for it until their first request names a client.
  const QString source = sourceOf(socket->peer());
  // Told, so its client says the service is busy rather than out of reach.
  if (!fromProxy && countFor(source) >= settings_.connectionsPerSource)
    return busy_->answer(std::move(socket), ServiceReply::error(429, ServiceConnection::tooManyConnectionsSentence()));
  if (connections_ >= settings_.maxConnections && !shedFor(source, fromProxy))
    return busy_->answer(std::move(socket), ServiceReply::error(503, BodyBudget::busySentence()));
  count(source, 1);
  auto* connection = new ServiceConnection(socket.release(), {source, fromProxy, settings_.clientField}, *routes_,
                                           {*signInBudget_, *budget_}, settings_.connections, &listener_);
  connection->ended = [this, connection] {
    count(connection->countedSource(), -1);
    if (!givingBack_.isActive()) givingBack_.start(kGiveBackAfterMs);
  };
  connection->wroteAnswer = [this, connection] {
    if (answers_->over()) trimAnswers(connection);
  };
  connection->renamed = [this](const QString& from, const QString& to) {
    if (countFor(to) >= settings_.connectionsPerSource) return false;
    count(from, -1);
    count(to, 1);
    return true;
  };
}

} // namespace velmora::service
