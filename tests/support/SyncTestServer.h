/*
 * Answers real HTTP requests from canned, in-memory state, so a sync client can be tested against
 * good and bad replies. The test's thread sets up state and reads results through public methods,
 * while sockets and request handling stay on the server's thread; one mutex guards the state both
 * sides share. Bytes gather per connection until a whole request is there, which is then logged,
 * matched against the waiting faults, checked for a token and routed. Each connection carries one
 * request, as every reply closes it.
 */
#pragma once
// A sync service for tests: HTTP/1.1 over QTcpServer on its own thread,
// bound to 127.0.0.1 on a free port. It serves the row exchange
// ("v1/rows/exchange"), the activity exchange ("v1/activity/exchange"), the
// account ("v1/account", "DELETE v1/devices/<id>"), sign-in ("v1/auth/…")
// and attachment files ("v1/assets/<id>": HEAD, GET, PUT), logs every
// request, and misbehaves on purpose: per route, the next requests can be
// dropped, answered with a status, answered slowly, never answered,
// answered with broken JSON, or answered with the oldest state it ever held
// of each key. It never answers a 2xx with "ok": false.
//
// Sign-in: "start" makes an attempt (its id, a browser address on this
// server when Google is offered, an expiry) and keeps the proof and device
// secret sent; "email/send" and "email/verify" (the code `emailCode`),
// "preview" (with a grant) and "complete" check the attempt's id and proof;
// "complete" registers the device under the secret, which `requireToken`
// can then demand.
//
// An exchange joins each pushed register into the one it holds (a pushed
// state older than the held one changes nothing), numbers every change, and
// answers the keys changed after the cursor (at most `pageRows`, "more"
// when others wait), with the last number answered as the new cursor.

#include "core/sync/SyncExchangeEnvelope.h"

#include "core/foundation/JsonReader.h"
#include "core/sync/SyncRegisterJoin.h"
#include "core/sync/SyncValueText.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::testing {

class SyncTestServer {
public:
  // A drop, status, hang or malformed fault ends the request before its route runs, so nothing it
  // pushed is stored. A slow one runs the route at once and holds back just the answer. replayOld
  // matters to the two exchanges; on another route it is used up and the request is answered as
  // usual.
  enum class Fault { drop, status, slow, hang, malformed, replayOld };
  struct Injected {
    Fault fault;
    // Read for a status fault alone, as delayMs is for a slow one.
    int status = 500;
    int delayMs = 0;
    QByteArray field; // a header line ("Retry-After: 840") a status answer carries
  };
  // Written before any fault or token check, so dropped, hung and refused requests appear in the
  // log too.
  struct LoggedRequest {
    QByteArray method;
    QByteArray path; // as it stood on the request line, without the leading "/"
    QByteArray authorization;
    QByteArray body;
    std::map<QByteArray, QByteArray> headers; // names in lower case
  };
  // What a table keeps for one key. The number is the value of the shared change counter when the
  // register last changed, and exchanges compare it with the client's cursor; `first` is encoded
  // on insertion and later joins leave it alone.
  struct Held {
    SyncRegister value;
    std::int64_t number = 0;
    QString first; // the oldest state held, for replays
  };
  using Table = std::map<QString, Held>;
  struct Device {
    QString id;
    QString name;
  };
  struct Attempt {
    QString id;
    QString proof;
    QString deviceSecret;
    QString deviceName;
    // Empty when the start request had no such field, or had one that was not a string, as
    // flatObject skips those.
    std::optional<QString> expectedAccountID;
  };

  SyncTestServer() : thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(QStringLiteral("SyncTestServer"));
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    // It owns the listening server, which in turn owns its sockets, so deleting it as the thread
    // finishes takes them all down on the thread they belong to.
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
    // Blocks until the listener is up, so port_ is set before the constructor returns and url()
    // can read it without the lock. The thread must already be running, or this call would wait
    // forever.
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
    // The handlers on the thread capture `this`, so the thread has to be over before the members
    // they use are destroyed.
    thread_->quit();
    thread_->wait();
  }
  SyncTestServer(const SyncTestServer&) = delete;
  SyncTestServer& operator=(const SyncTestServer&) = delete;

  QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port_)); }

  // The next `times` requests whose path starts with `route` meet `fault`.
  void inject(const QByteArray& route, Injected fault, int times = 1) {
    std::lock_guard lock(mutex_);
    // Faults on one route are used up in the order they were added: two status faults and then a
    // slow one give two failed requests, a late one, and normal answers after that.
    for (int i = 0; i < times; ++i) faults_[route].push_back(fault);
  }
  void clearFaults() {
    std::lock_guard lock(mutex_);
    // Drops the faults still waiting; an answer already held back by a slow fault is still sent
    // when its timer ends.
    faults_.clear();
  }
  // Requests without "Authorization: Bearer <token>" get 401.
  void requireToken(QByteArray token) {
    std::lock_guard lock(mutex_);
    // An empty token turns the check off. Completing a sign-in also replaces this value.
    token_ = std::move(token);
  }
  void setPageRows(int rows) {
    std::lock_guard lock(mutex_);
    pageRows_ = rows;
  }

  // ---- the account ----
  void setAccount(std::optional<QString> email, std::vector<Device> devices) {
    std::lock_guard lock(mutex_);
    email_ = std::move(email);
    devices_ = std::move(devices);
  }
  std::vector<Device> devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
  }
  // ---- sign-in ----
  void setOptions(bool google, bool email) {
    std::lock_guard lock(mutex_);
    google_ = google;
    emailSignIn_ = email;
  }
  // The account a sign-in completes into.
  void setSignInAccount(QString accountID, QString deviceID, QString email, bool hasLibrary = false) {
    std::lock_guard lock(mutex_);
    accountID_ = std::move(accountID);
    deviceID_ = std::move(deviceID);
    signInEmail_ = std::move(email);
    hasLibrary_ = hasLibrary;
  }
  void setAttemptLifetime(int seconds) {
    std::lock_guard lock(mutex_);
    // Changes the expiry told to clients by later starts; attempts already answered keep the one
    // they were given.
    attemptSeconds_ = seconds;
  }
  std::vector<Attempt> attempts() const {
    std::lock_guard lock(mutex_);
    return attempts_;
  }
  QString emailCode() const { return QStringLiteral("123456"); }
  // ---- attachment files ----
  void putAsset(const QString& id, QByteArray bytes) {
    std::lock_guard lock(mutex_);
    assets_[id] = std::move(bytes);
  }
  std::optional<QByteArray> asset(const QString& id) const {
    std::lock_guard lock(mutex_);
    auto found = assets_.find(id);
    // An empty file comes back as an empty array, which differs from nullopt, the answer for an id
    // that was not stored.
    return found == assets_.end() ? std::nullopt : std::optional(found->second);
  }
  // HEAD answers 200 without a length for these.
  void omitLengthOnHead(bool omit) {
    std::lock_guard lock(mutex_);
    omitHeadLength_ = omit;
  }

  std::vector<LoggedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  int count(const QByteArray& route) const {
    std::lock_guard lock(mutex_);
    // Matches by prefix, so "v1/auth/" counts the requests of every sign-in step together.
    return static_cast<int>(
        std::count_if(log_.begin(), log_.end(), [&](const LoggedRequest& r) { return r.path.startsWith(route); }));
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
    // Takes the next change number just as an exchange would, so clients whose cursor is behind it
    // receive the key on their next exchange. No request is logged and no token is needed.
    joinInto(activityTable ? activity_ : rows_, key, value);
  }

private:
  // Shared with the readyRead handler, so the bytes gathered so far live as long as that handler's
  // connection does.
  struct Connection {
    QByteArray buffer;
  };

  void accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      auto connection = std::make_shared<Connection>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
        connection->buffer += socket->readAll();
        const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
        // TCP may deliver a request in pieces, so an unfinished head just waits for the next
        // readyRead; the head is then parsed again from the start.
        if (end < 0) return;
        const QList<QByteArray> lines = connection->buffer.left(end).split('\n');
        // Stays 0 without a Content-Length header, and the body is then taken as empty.
        qsizetype length = 0;
        QByteArray authorization;
        std::map<QByteArray, QByteArray> headers;
        // Skips the request line. Splitting at "\n" leaves a "\r" on each line, which trimming
        // removes.
        for (const QByteArray& raw : lines.mid(1)) {
          const QByteArray line = raw.trimmed();
          const qsizetype colon = line.indexOf(':');
          if (colon < 0) continue;
          const QByteArray name = line.left(colon).trimmed().toLower();
          // A header sent twice keeps its last value.
          headers[name] = line.mid(colon + 1).trimmed();
          if (name == "content-length") length = line.mid(colon + 1).trimmed().toLongLong();
          if (name == "authorization") authorization = line.mid(colon + 1).trimmed();
        }
        // The 4 is the blank line's "\r\n\r\n". With the head ending at byte 120 and a length of
        // 50, handling waits until 174 bytes have come.
        if (connection->buffer.size() < end + 4 + length) return;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // Missing parts of the request line become empty arrays, which match no route and end in a
        // 404 when no token is asked for. "/v1/account" is stored as "v1/account", the form that
        // routes and faults are compared in.
        LoggedRequest request{requestLine.value(0), requestLine.value(1).mid(1), authorization,
                              connection->buffer.mid(end + 4, length), std::move(headers)};
        connection->buffer.clear();
        handle(socket, std::move(request));
      });
      // deleteLater puts the deletion off until control is back in the event loop, so a handler
      // that aborts its socket can still return through it.
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  }

  // `length` is announced instead of the body's own (HEAD); -1 announces none.
  static void reply(QTcpSocket* socket, int status, const QByteArray& body, const QByteArray& type = "application/json",
                    std::optional<qint64> length = std::nullopt, const QByteArray& field = {}) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + type + "\r\n";
    if (!field.isEmpty()) head += field + "\r\n";
    // A HEAD answer passes the file's size with an empty body; other replies announce the size of
    // the body they send.
    const qint64 announced = length.value_or(body.size());
    if (announced >= 0) head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    // A status fault in the 300s thus gives the client a redirect it can follow or refuse.
    if (status >= 300 && status < 400) head += "Location: http://127.0.0.1:9/elsewhere\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + body);
    // Closes after the written bytes have gone out, unlike the abort() of a drop fault, which
    // discards them.
    socket->disconnectFromHost();
  }

  void handle(QTcpSocket* socket, LoggedRequest request) {
    std::optional<Injected> fault;
    QByteArray answer;
    int status = 200;
    {
      // Held while the route runs. exchange, signIn, accountReply and joinInto count on that and
      // must not call a public method that locks, since a std::mutex cannot be taken twice by one
      // thread; url() and emailCode() take no lock, so signIn may use them.
      std::lock_guard lock(mutex_);
      log_.push_back(request);
      // One request uses up one fault at most. Routes are tried in byte order, so when "v1/" and
      // "v1/rows" both have faults waiting, the shorter prefix goes first. Emptied queues stay in
      // the map and are passed over.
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
        reply(socket, fault->status, "{}", "application/json", std::nullopt, fault->field);
        return;
      }
      if (fault && fault->fault == Fault::malformed) {
        // Valid HTTP with a 200 and a matching length, so it is the JSON parser that fails and not
        // the transfer.
        reply(socket, 200, "{\"records\": [");
        return;
      }
      // Sign-in carries its own proof instead of a token.
      if (!token_.isEmpty() && !request.path.startsWith("v1/auth/") && request.authorization != "Bearer " + token_) {
        // Faults are picked before this check, so a refused request may already have used one up.
        reply(socket, 401, "{}");
        return;
      }
      const bool replay = fault && fault->fault == Fault::replayOld;
      if (request.method == "POST" && request.path == "v1/rows/exchange") {
        // The rows go out in pages; the activity below is answered whole, whatever pageRows_ says.
        answer = exchange(rows_, request.body, replay, true, status);
      } else if (request.method == "POST" && request.path == "v1/activity/exchange") {
        answer = exchange(activity_, request.body, replay, false, status);
      } else if (request.method == "GET" && request.path == "v1/account") {
        answer = accountReply();
      } else if (request.method == "DELETE" && request.path.startsWith("v1/devices/")) {
        // The log keeps the path as sent, so an id with escaped characters is decoded here before
        // it is compared.
        const QString id = QUrl::fromPercentEncoding(request.path.mid(int(qstrlen("v1/devices/"))));
        const auto removed = std::erase_if(devices_, [&](const Device& device) { return device.id == id; });
        status = removed ? 200 : 404;
        answer = removed ? "{\"ok\":true}" : "{}";
      } else if (request.path.startsWith("v1/auth/")) {
        answer = signIn(request, status);
      } else if (request.path.startsWith("v1/assets/")) {
        const QString id = QString::fromUtf8(request.path.mid(int(qstrlen("v1/assets/"))));
        auto found = assets_.find(id);
        // A slow fault holds the file's answer back too, so a test can act
        // while a transfer is in flight.
        const auto answerAsset = [&](int code, const QByteArray& body, const QByteArray& type = "application/json",
                                     std::optional<qint64> length = std::nullopt) {
          // The answer is copied into the timer's function, because this call and its locals are
          // gone when it fires. The client may hang up meanwhile, which the guard and the timer's
          // socket context both allow for.
          if (fault && fault->fault == Fault::slow) {
            QPointer<QTcpSocket> guard(socket);
            QTimer::singleShot(fault->delayMs, socket, [guard, code, body, type, length] {
              if (guard) reply(guard, code, body, type, length);
            });
          } else {
            reply(socket, code, body, type, length);
          }
        };
        if (request.method == "PUT") {
          // Stored at once even under a slow fault, so asset() can show the file before the client
          // has its 201.
          assets_[id] = request.body;
          answerAsset(201, {});
        } else if (found == assets_.end()) {
          answerAsset(404, {});
        } else if (request.method == "HEAD") {
          answerAsset(200, {}, "application/octet-stream", omitHeadLength_ ? -1 : found->second.size());
        } else {
          answerAsset(200, found->second, "application/octet-stream");
        }
        // The asset branch has sent or scheduled its own answer; going on would send a second one.
        return;
      } else {
        status = 404;
        answer = "{}";
      }
    }
    // The answer was settled under the lock, so changes made during the delay do not show in it.
    if (fault && fault->fault == Fault::slow) {
      QPointer<QTcpSocket> guard(socket);
      QTimer::singleShot(fault->delayMs, socket, [guard, status, answer] {
        if (guard) reply(guard, status, answer);
      });
      return;
    }
    reply(socket, status, answer);
  }

  QByteArray accountReply() const {
    QByteArray devices;
    for (const Device& device : devices_) {
      if (!devices.isEmpty()) devices += ",";
      devices += "{\"id\":" + quoted(device.id) + ",\"name\":" + quoted(device.name) +
                 ",\"createdAt\":\"2026-01-02T03:04:05Z\"}";
    }
    return "{\"email\":" + (email_ ? quoted(*email_) : QByteArray("null")) + ",\"devices\":[" + devices + "]}";
  }

  static QByteArray quoted(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
      // Turns a"b into "a\"b". Working byte by byte is sound for UTF-8, as no byte of a multi-byte
      // character equals a quote or a backslash.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    return out + "\"";
  }

  // The sign-in routes; the flat string objects are read without a parser
  // of their own: {"key":"value",…}.
  static std::map<QString, QString> flatObject(const QByteArray& body) {
    std::map<QString, QString> values;
    auto document = JsonDocument::parse(body);
    // A body that is not a JSON object gives an empty map. Each field then reads as an empty
    // string, so the steps after "start" find no attempt and answer 403.
    if (!document || !document->root().isObject()) return values;
    document->root().forEachMember([&](std::string_view key, const JsonValue& value) {
      if (value.type() == JsonType::String)
        values[QString::fromUtf8(key.data(), qsizetype(key.size()))] = value.toString();
    });
    return values;
  }

  QByteArray signIn(const LoggedRequest& request, int& status) {
    const std::map<QString, QString> body = flatObject(request.body);
    auto value = [&](const char* key) {
      auto found = body.find(QString::fromLatin1(key));
      return found == body.end() ? QString() : found->second;
    };
    if (request.method == "GET" && request.path == "v1/auth/options")
      return QByteArray("{\"google\":") + (google_ ? "true" : "false") +
             ",\"email\":" + (emailSignIn_ ? "true" : "false") + "}";
    if (request.method != "POST") {
      status = 404;
      return "{}";
    }
    if (request.path == "v1/auth/start") {
      Attempt attempt{QUuid::createUuid().toString(QUuid::WithoutBraces), value("proof"), value("deviceSecret"),
                      value("deviceName"),
                      body.contains(QStringLiteral("expectedAccountID")) ? std::optional(value("expectedAccountID"))
                                                                         : std::nullopt};
      // Later steps find the attempt by the id made here and the proof the client chose, and need
      // both to match.
      attempts_.push_back(attempt);
      const QString expires = QDateTime::currentDateTimeUtc().addSecs(attemptSeconds_).toString(Qt::ISODate);
      QByteArray reply = "{\"id\":" + quoted(attempt.id) + ",\"expiresAt\":" + quoted(expires);
      if (google_) reply += ",\"browserURL\":" + quoted(url().toString() + QStringLiteral("/browser/") + attempt.id);
      return reply + "}";
    }
    auto attempt = std::find_if(attempts_.begin(), attempts_.end(),
                                [&](const Attempt& a) { return a.id == value("id") && a.proof == value("proof"); });
    if (attempt == attempts_.end()) {
      status = 403;
      return "{}";
    }
    // Built up front because a verified email code and the preview route give the same answer.
    const QByteArray preview = "{\"email\":" + quoted(signInEmail_) +
                               ",\"hasLibrary\":" + (hasLibrary_ ? "true" : "false") + ",\"linking\":false}";
    if (request.path == "v1/auth/email/send") return "{\"ok\":true}";
    if (request.path == "v1/auth/email/verify") {
      if (value("code") != emailCode()) {
        status = 400;
        return "{}";
      }
      return preview;
    }
    if (request.path == "v1/auth/preview") return preview;
    if (request.path == "v1/auth/complete") {
      // From here on, requests outside sign-in need this device's secret as their bearer token,
      // and the account route reports the new device and email.
      token_ = attempt->deviceSecret.toUtf8();
      devices_.push_back({deviceID_, attempt->deviceName});
      email_ = signInEmail_;
      return "{\"accountID\":" + quoted(accountID_) + ",\"deviceID\":" + quoted(deviceID_) +
             ",\"email\":" + quoted(signInEmail_) + "}";
    }
    status = 404;
    return "{}";
  }

  void joinInto(Table& table, const QString& key, const SyncRegister& value) {
    auto it = table.find(key);
    if (it == table.end()) {
      // A new key is stored without a join. Its encoded state is kept as the one a replayOld fault
      // will send back.
      table[key] = Held{value, ++number_, SyncProjection::encode(value).value_or(QString())};
      return;
    }
    auto merged = joined(it->second.value, value);
    // A failed join, or one that adds nothing, keeps the old number, so clients that have seen the
    // key are not sent it again.
    if (merged && *merged != it->second.value) {
      it->second.value = *merged;
      // Moves the key to the end of the change order. If A has number 1 and B number 2, a change
      // to A makes it 3, and a client at cursor 2 receives A alone.
      it->second.number = ++number_;
    }
  }

  QByteArray exchange(Table& table, const QByteArray& body, bool replay, bool paged, int& status) {
    auto envelope = SyncExchangeEnvelope::decoded(body);
    if (!envelope) {
      status = 400;
      return "{}";
    }
    // Pushed rows are joined before the changes are gathered, so a client gets its own new rows
    // back in the same answer. A row that cannot be decoded ends the exchange with 400.
    for (const SyncRow& row : envelope->records) {
      auto value = SyncProjection::decode<SyncRegister>(row.state);
      if (!value) {
        status = 400;
        return "{}";
      }
      joinInto(table, row.key, *value);
    }
    // A cursor that is not a number reads as 0, which asks for everything, as a replay does.
    const std::int64_t after = replay ? 0 : envelope->cursor.toLongLong();
    // Points into the table instead of copying registers. This holds because the lock is kept and
    // nothing is inserted after this line.
    std::vector<std::pair<std::int64_t, const std::pair<const QString, Held>*>> changed;
    for (const auto& entry : table)
      if (entry.second.number > after) changed.push_back({entry.second.number, &entry});
    // The table is ordered by key, but the cursor promises that everything up to it was sent, so a
    // page has to be cut in number order.
    std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    SyncExchangeEnvelope out;
    // Starts at the client's position, so an answer with no rows leaves the cursor where it was.
    std::int64_t last = after;
    const std::size_t page = paged ? static_cast<std::size_t>(pageRows_) : changed.size();
    // With a page of 2, cursor 5 and changes 6, 8 and 9, this sends 6 and 8, sets `more` and
    // answers cursor 8; the next exchange sends 9.
    for (std::size_t i = 0; i < changed.size() && i < page; ++i) {
      const auto& [key, held] = *changed[i].second;
      out.records.push_back({key, replay ? held.first : SyncProjection::encode(held.value).value_or(QString())});
      last = changed[i].first;
    }
    if (paged) out.more = changed.size() > page;
    // A replay hands back the client's own position, so old states arrive without the cursor
    // moving.
    out.cursor = QString::number(replay ? envelope->cursor.toLongLong() : std::max(last, after));
    return out.encoded();
  }

  std::unique_ptr<QThread> thread_;
  QObject* context_ = nullptr;
  QTcpServer* server_ = nullptr;
  quint16 port_ = 0;

  // Guards the members below it; mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::map<QByteArray, std::deque<Injected>> faults_;
  std::vector<LoggedRequest> log_;
  QByteArray token_;
  Table rows_;
  Table activity_;
  std::optional<QString> email_ = QStringLiteral("writer@example.com");
  std::vector<Device> devices_;
  bool google_ = true;
  bool emailSignIn_ = true;
  QString accountID_ = QStringLiteral("6B0F1E52-3C65-4E4B-9C52-8A1F7F3B2D11");
  QString deviceID_ = QStringLiteral("0C7E2F5A-9D1B-4C3E-8F6A-2B4D6E8F0A12");
  // Reported by the preview; it reaches email_, which the account route reads, when a sign-in
  // completes.
  QString signInEmail_ = QStringLiteral("writer@example.com");
  bool hasLibrary_ = false;
  int attemptSeconds_ = 600;
  std::vector<Attempt> attempts_;
  std::map<QString, QByteArray> assets_;
  bool omitHeadLength_ = false;
  // Shared by both tables, so the numbers within one table may have gaps. It rises before use,
  // which makes 1 the first number and leaves cursor 0 meaning "nothing seen yet".
  std::int64_t number_ = 0;
  int pageRows_ = 1000;
};

} // namespace velmora::testing
