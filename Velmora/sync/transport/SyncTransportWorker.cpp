/*
 * Keeps an account's rows in a local store and exchanges them with the service, one request at a
 * time. connectService() starts a cycle: the timer calls poll(), which posts a batch of dirty
 * rows, and finished() stores what came back, marks the sent rows delivered and sets the timer
 * again. Errors on that path go to failed(), which sets a longer delay or, when the service
 * refuses the token, none. Store calls open the file on first use, and what other threads may read
 * goes out through the shared status and revision.
 */
#include "Velmora/sync/transport/SyncTransportWorker.h"

#include "Velmora/sync/transport/SyncHttp.h"
#include "core/sync/SyncExchangeEnvelope.h"

#include "core/foundation/PrivateFiles.h"
#include "core/foundation/Timestamp.h"

#include <QDateTime>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

namespace velmora {

SyncTransportWorker::SyncTransportWorker(QString path, QUrl server, QString token, SyncTransportOptions options,
                                         std::shared_ptr<SyncTransport::Shared> shared)
    : path_(std::move(path)),
      server_(std::move(server)),
      token_(std::move(token)),
      options_(options),
      shared_(std::move(shared)) {}

SyncTransportWorker::~SyncTransportWorker() {
  if (inFlight_) inFlight_->abort();
}

SyncResult<void> SyncTransportWorker::ensureOpen() {
  if (store_.isOpen()) return {};
  if (!PrivateFiles::makeFolders(QFileInfo(path_).absolutePath()))
    return std::unexpected(SyncServiceError::storage(QStringLiteral("the folder could not be made")));
  auto opened = store_.open(path_);
  if (opened) {
    // Revisions keep rising past the ones rows were stamped with before.
    const auto stamped = static_cast<std::uint64_t>(store_.lastChanged());
    std::uint64_t current = shared_->revision.load();
    // With 41 as the last stored stamp, a revision of 1 becomes 42 and one of 50 stays. A failed
    // exchange reloads current, so the test is repeated on the newer value.
    while (current <= stamped && !shared_->revision.compare_exchange_weak(current, stamped + 1)) {}
    refreshPending();
  }
  return opened;
}

SyncResult<std::vector<QString>> SyncTransportWorker::keys() {
  if (auto opened = ensureOpen(); !opened) return std::unexpected(opened.error());
  return store_.keys();
}

SyncResult<std::vector<SyncRow>> SyncTransportWorker::rows(std::optional<std::uint64_t> changedAfter) {
  if (auto opened = ensureOpen(); !opened) return std::unexpected(opened.error());
  return store_.rows(changedAfter ? std::optional<std::int64_t>(static_cast<std::int64_t>(*changedAfter))
                                  : std::nullopt);
}

SyncResult<void> SyncTransportWorker::write(const std::vector<SyncRow>& rows) {
  if (auto opened = ensureOpen(); !opened) return opened;
  auto written = store_.write(rows);
  if (written) {
    refreshPending();
    // While an exchange is in flight, finished() sets the next poll; after a failure the backoff
    // delay stands, so new writes don't shorten it.
    if (running_ && !inFlight_ && !refused_ && failures_ == 0) pollSoon(0);
  }
  return written;
}

SyncResult<void> SyncTransportWorker::connectService() {
  if (auto opened = ensureOpen(); !opened) return opened;
  // Made on the first connection, not in the constructor, which runs on the creating thread; later
  // connections reuse both objects.
  if (!network_) {
    network_ = new QNetworkAccessManager(this);
    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { poll(); });
  }
  running_ = true;
  refused_ = false;
  failures_ = 0;
  pollSoon(0);
  return {};
}

void SyncTransportWorker::disconnectService() {
  // Goes first: the abort below ends in finished(), which then drops the reply instead of counting
  // a failure.
  running_ = false;
  if (timer_) timer_->stop();
  if (inFlight_) inFlight_->abort();
  publish([](SyncTransportStatus& status) {
    status.connected = false;
    status.busy = false;
    status.requiresSignIn = false;
    status.serviceAnswered = false;
  });
}

void SyncTransportWorker::closeStore() {
  disconnectService();
  store_.close();
}

// The change runs with the mutex held, so it must be short and must not call publish() itself,
// which would lock again.
void SyncTransportWorker::publish(const std::function<void(SyncTransportStatus&)>& change) {
  std::lock_guard lock(shared_->mutex);
  change(shared_->status);
}

void SyncTransportWorker::refreshPending() {
  const std::int64_t pending = store_.pendingCount();
  publish([pending](SyncTransportStatus& status) { status.pending = pending; });
}

void SyncTransportWorker::pollSoon(int delayMs) {
  if (!timer_ || !running_) return;
  // Starting a running timer replaces its delay, so at most one poll is waiting.
  timer_->start(std::max(0, delayMs));
}

void SyncTransportWorker::poll() {
  if (!running_ || shared_->stopped || refused_ || inFlight_) return;
  auto dirty = store_.dirty(options_.batchRows, options_.batchBytes);
  if (!dirty) return failed(dirty.error());

  SyncExchangeEnvelope body;
  body.cursor = store_.cursor();
  body.records.reserve(dirty->size());
  for (const auto& out : *dirty) body.records.push_back(out.row);

  QNetworkRequest request = SyncHttp::request(server_, QStringLiteral("v1/rows/exchange"), token_, options_.timeoutMs);
  QNetworkReply* reply = network_->post(request, body.encoded());
  inFlight_ = reply;
  // Busy means delivering: the routine poll that only asks for news, every
  // second, would otherwise flip the status to "Syncing…" and back.
  if (!body.records.empty()) publish([](SyncTransportStatus& status) { status.busy = true; });
  // The batch travels with the reply, so finished() can mark exactly these rows as delivered.
  QObject::connect(reply, &QNetworkReply::finished, this,
                   [this, reply, sent = std::move(*dirty)]() mutable { finished(reply, std::move(sent)); });
}

void SyncTransportWorker::finished(QNetworkReply* reply, std::vector<SyncRowStore::Outgoing> sent) {
  reply->deleteLater();
  if (inFlight_ == reply) inFlight_ = nullptr;
  // A reply that arrives after a disconnect is dropped; its rows were not marked delivered, so
  // they stay due for a later exchange.
  if (!running_ || shared_->stopped) {
    publish([](SyncTransportStatus& status) { status.busy = false; });
    return;
  }
  auto body = SyncHttp::read(*reply);
  if (!body) return failed(body.error());
  auto envelope = SyncExchangeEnvelope::decoded(*body);
  if (!envelope) return failed(SyncServiceError::invalidResponse());

  // At revision 7, incoming rows are stamped 8, but the revision moves to 8 only if receive()
  // reports a change.
  const std::uint64_t stamp = shared_->revision.load() + 1;
  auto received = store_.receive(envelope->records, envelope->cursor, static_cast<std::int64_t>(stamp));
  if (!received) return failed(received.error());
  if (auto cleared = store_.delivered(sent); !cleared) return failed(cleared.error());
  if (*received) shared_->revision.store(stamp);
  failures_ = 0;
  const std::int64_t pending = store_.pendingCount();
  publish([pending](SyncTransportStatus& status) { status.pending = pending; });
  const Timestamp now = Timestamp::fromDateTime(QDateTime::currentDateTimeUtc());
  publish([now](SyncTransportStatus& status) {
    status.busy = false;
    status.connected = true;
    status.hasSynced = true;
    status.issue.reset();
    status.serviceAnswered = false;
    status.lastSyncedAt = now;
  });
  // Rows still waiting (a batch cut short, or written meanwhile) go at once.
  const bool again = envelope->more.value_or(false) || (!sent.empty() && pending > 0);
  pollSoon(again ? 0 : options_.pollIntervalMs);
}

void SyncTransportWorker::failed(const SyncServiceError& error) {
  if (error.requiresSignIn()) refused_ = true;
  ++failures_;
  publish([&error](SyncTransportStatus& status) {
    status.busy = false;
    status.connected = false;
    status.requiresSignIn = status.requiresSignIn || error.requiresSignIn();
    status.issue = error.description();
    status.serviceAnswered = error.kind == SyncServiceError::Kind::http;
  });
  // No poll is set, so sending stops until connectService() clears the flag.
  if (refused_) return;
  // 1, 2, 4 … units, capped.
  const int steps = std::min(failures_ - 1, 16);
  // With a unit of 1000 and a cap of 30000, failures 1, 2 and 5 wait 1000, 2000 and 16000 ms, and
  // the sixth, at 32000, is cut to 30000. The limit of 16 steps keeps the shift in range after a
  // long run of failures.
  const qint64 delay = std::min<qint64>(qint64(options_.backoffUnitMs) << steps, options_.backoffCapMs);
  pollSoon(static_cast<int>(delay));
}

} // namespace velmora
