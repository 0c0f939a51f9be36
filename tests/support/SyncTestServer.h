#pragma once
// A sync service for tests: HTTP/1.1 over QTcpServer on its own thread,
// bound to 127.0.0.1 on a free port. It serves the row exchange
// ("v1/rows/exchange"), the activity exchange ("v1/activity/exchange"),
// "v1/account" and "DELETE v1/devices/<id>", logs every request, and
// misbehaves on purpose: per route, the next requests can be dropped,
// answered with a status, answered slowly, never answered, answered with
// broken JSON, or answered with the oldest state it ever held of each key.
//
// An exchange joins each pushed register into the one it holds (a pushed
// state older than the held one changes nothing), numbers every change, and
// answers the keys changed after the cursor (at most `pageRows`, "more"
// when others wait), with the last number answered as the new cursor.

#include "Velmora/sync/transport/SyncExchangeEnvelope.h"

#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueText.h"

#include <QByteArray>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::testing {

class SyncTestServer {
public:
  enum class Fault { drop, status, slow, hang, malformed, replayOld };
  struct Injected {
    Fault fault;
    int status = 500;
    int delayMs = 0;
  };
  struct LoggedRequest {
    QByteArray method;
    QByteArray path; // as it stood on the request line, without the leading "/"
    QByteArray authorization;
    QByteArray body;
  };
  struct Held {
    SyncRegister value;
    std::int64_t number = 0;
    QString first; // the oldest state held, for replays
  };
  using Table = std::map<QString, Held>;

  SyncTestServer() : thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("SyncTestServer"));
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
    QMetaObject::invokeMethod(
        context_,
        [this] {
          server_ = new QTcpServer(context_);
          QObject::connect(server_, &QTcpServer::newConnection, context_, [this] { accept(); });
          server_->listen(QHostAddress::LocalHost, 0);
          port_ = server_->serverPort();
        },
        Qt::BlockingQueuedConnection);
  }
  ~SyncTestServer() {
    thread_->quit();
    thread_->wait();
  }
  SyncTestServer(const SyncTestServer&) = delete;
  SyncTestServer& operator=(const SyncTestServer&) = delete;

  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

  // The next `times` requests whose path starts with `route` meet `fault`.
  void inject(const QByteArray& route, Injected fault, int times = 1) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i) faults_[route].push_back(fault);
  }
  void clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }
  // Requests without "Authorization: Bearer <token>" get 401.
  void requireToken(QByteArray token) {
    std::lock_guard lock(mutex_);
    token_ = std::move(token);
  }
  void setPageRows(int rows) {
    std::lock_guard lock(mutex_);
    pageRows_ = rows;
  }

  std::vector<LoggedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  int count(const QByteArray& route) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                          [&](const LoggedRequest& r) { return r.path.startsWith(route); }));
  }
  Table rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
  }
  Table activity() const {
    std::lock_guard lock(mutex_);
    return activity_;
  }
  // Puts a register into a table as if a device had pushed it.
  void push(bool activityTable, const QString& key, const SyncRegister& value) {
    std::lock_guard lock(mutex_);
    joinInto(activityTable ? activity_ : rows_, key, value);
  }

private:
  struct Connection {
    QByteArray buffer;
  };

  void accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      auto connection = std::make_shared<Connection>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
        connection->buffer += socket->readAll();
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        qsizetype length = 0;
        QByteArray authorization;
        for (const QByteArray& raw : lines.mid(1)) {
          const QByteArray line = raw.trimmed();
          const qsizetype colon = line.indexOf(':');
          if (colon < 0) continue;
          const QByteArray name = line.left(colon).trimmed().toLower();
          if (name == "content-length") length = line.mid(colon + 1).trimmed().toLongLong();
          if (name == "authorization") authorization = line.mid(colon + 1).trimmed();
        }
        if (connection->buffer.size() < end + 4 + length) return;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        LoggedRequest request{requestLine.value(0), requestLine.value(1).mid(1), authorization,
                              connection->buffer.mid(end + 4, length)};
        connection->buffer.clear();
        handle(socket, std::move(request));
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  static void reply(QTcpSocket* socket, int status, const QByteArray& body) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->disconnectFromHost();
  }

  void handle(QTcpSocket* socket, LoggedRequest request) {
    std::optional<Injected> fault;
    QByteArray answer;
    int status = 200;
    {
      std::lock_guard lock(mutex_);
      log_.push_back(request);
      for (auto& [route, queue] : faults_) {
        if (request.path.startsWith(route) && !queue.empty()) {
          fault = queue.front();
          queue.pop_front();
          break;
        }
      }
      if (fault && fault->fault == Fault::drop) {
        socket->abort();
        return;
      }
      if (fault && fault->fault == Fault::hang) return; // the socket stays open, unanswered
      if (fault && fault->fault == Fault::status) {
        reply(socket, fault->status, "{}");
        return;
      }
      if (fault && fault->fault == Fault::malformed) {
        reply(socket, 200, "{\"records\": [");
        return;
      }
      if (!token_.isEmpty() && request.authorization != "Bearer " + token_) {
        reply(socket, 401, "{}");
        return;
      }
      const bool replay = fault && fault->fault == Fault::replayOld;
      if (request.method == "POST" && request.path == "v1/rows/exchange") {
        answer = exchange(rows_, request.body, replay, true, status);
      } else if (request.method == "POST" && request.path == "v1/activity/exchange") {
        answer = exchange(activity_, request.body, replay, false, status);
      } else if (request.method == "GET" && request.path == "v1/account") {
        answer = "{\"email\":\"writer@example.com\",\"devices\":[]}";
      } else if (request.method == "DELETE" && request.path.startsWith("v1/devices/")) {
        answer = "{\"ok\":true}";
      } else {
        status = 404;
        answer = "{}";
      }
    }
    if (fault && fault->fault == Fault::slow) {
      QPointer<QTcpSocket> guard(socket);
      QTimer::singleShot(fault->delayMs, socket, [guard, status, answer] {
        if (guard) reply(guard, status, answer);
      });
      return;
    }
    reply(socket, status, answer);
  }

  void joinInto(Table& table, const QString& key, const SyncRegister& value) {
    auto it = table.find(key);
    if (it == table.end()) {
      table[key] = Held{value, ++number_, SyncProjection::encode(value).value_or(QString())};
      return;
    }
    auto merged = joined(it->second.value, value);
    if (merged && *merged != it->second.value) {
      it->second.value = *merged;
      it->second.number = ++number_;
    }
  }

  QByteArray exchange(Table& table, const QByteArray& body, bool replay, bool paged, int& status) {
    auto envelope = SyncExchangeEnvelope::decoded(body);
    if (!envelope) {
      status = 400;
      return "{}";
    }
    for (const SyncRow& row : envelope->records) {
      auto value = SyncProjection::decode<SyncRegister>(row.state);
      if (!value) {
        status = 400;
        return "{}";
      }
      joinInto(table, row.key, *value);
    }
    const std::int64_t after = replay ? 0 : envelope->cursor.toLongLong();
    std::vector<std::pair<std::int64_t, const std::pair<const QString, Held>*>> changed;
    for (const auto& entry : table)
      if (entry.second.number > after) changed.push_back({entry.second.number, &entry});
    std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    SyncExchangeEnvelope out;
    std::int64_t last = after;
    const std::size_t page = paged ? static_cast<std::size_t>(pageRows_) : changed.size();
    for (std::size_t i = 0; i < changed.size() && i < page; ++i) {
      const auto& [key, held] = *changed[i].second;
      out.records.push_back({key, replay ? held.first : SyncProjection::encode(held.value).value_or(QString())});
      last = changed[i].first;
    }
    if (paged) out.more = changed.size() > page;
    out.cursor = QString::number(replay ? envelope->cursor.toLongLong() : std::max(last, after));
    return out.encoded();
  }

  std::unique_ptr<QThread> thread_;
  QObject* context_ = nullptr;
  QTcpServer* server_ = nullptr;
  quint16 port_ = 0;

  mutable std::mutex mutex_;
  std::map<QByteArray, std::deque<Injected>> faults_;
  std::vector<LoggedRequest> log_;
  QByteArray token_;
  Table rows_;
  Table activity_;
  std::int64_t number_ = 0;
  int pageRows_ = 1000;
};

} // namespace velmora::testing
