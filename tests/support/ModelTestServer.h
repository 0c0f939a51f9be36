#pragma once
// A model service of the tests' own: a real HTTP/1.1 server on 127.0.0.1
// (an ephemeral port, keep-alive) that answers in the service's format and
// misbehaves on request. Each test starts its own. It records every request
// (method, path, headers, body) and counts connections, opened and closed.
//
// Answers come from a queue of scripted replies, then from the handler
// (by default: embeddings of the right shape for "embeddings", a small
// structured answer for "responses"). A reply may also hang (never answer),
// close the connection without answering, send a malformed body, or be held
// until the test releases it.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::testing {

class ModelTestServer {
public:
  struct Request {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QStringList inputs() const {
      QStringList texts;
      for (const QJsonValue& value : json().value(QStringLiteral("input")).toArray()) texts << value.toString();
      return texts;
    }
  };

  struct Reply {
    enum class Behaviour { respond, hang, close, hold };
    int status = 200;
    QByteArray body;
    Behaviour behaviour = Behaviour::respond;
    QList<QPair<QByteArray, QByteArray>> headers;

    static Reply json(int status, const QJsonObject& object) {
      return {status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
    }
    static Reply raw(int status, QByteArray body) { return {status, std::move(body)}; }
    static Reply hang() { return {200, {}, Behaviour::hang}; }
    static Reply close() { return {200, {}, Behaviour::close}; }
    // Answered with `answer` once the test calls releaseHeld().
    static Reply held(Reply answer) {
      answer.behaviour = Behaviour::hold;
      return answer;
    }
  };

  using Handler = std::function<Reply(const Request&)>;

  explicit ModelTestServer(int dimension = 4) : dimension_(dimension) {
    server_ = std::make_unique<QTcpServer>();
    server_->listen(QHostAddress::LocalHost, 0);
    QObject::connect(server_.get(), &QTcpServer::newConnection, server_.get(), [this] { accept(); });
  }

  ~ModelTestServer() {
    for (const auto& socket : sockets_)
      if (socket) socket->abort();
  }

  bool listening() const { return server_->isListening(); }
  QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/v1/").arg(server_->serverPort())); }

  void setHandler(Handler handler) { handler_ = std::move(handler); }
  void queue(Reply reply) { scripted_.push_back(std::move(reply)); }

  const std::vector<Request>& requests() const { return requests_; }
  int count(const QByteArray& path) const {
    int n = 0;
    for (const Request& request : requests_) n += request.path == path ? 1 : 0;
    return n;
  }
  int connections() const { return connections_; }
  // Connections the client closed (or that closed after a failed write).
  int closedConnections() const { return closed_; }
  int heldCount() const { return static_cast<int>(held_.size()); }

  // Answers every held request with its reply.
  void releaseHeld() {
    auto held = std::move(held_);
    held_.clear();
    for (auto& [socket, reply] : held)
      if (socket) write(*socket, reply);
  }

  // ---- the service's formats ----

  // A vector for a text: its length, then a counter, so equal texts agree.
  static QJsonArray vectorFor(const QString& text, int dimension) {
    QJsonArray values;
    for (int i = 0; i < dimension; ++i) values.append(double(text.size()) + 0.25 * i);
    return values;
  }

  static Reply embeddingsReply(const QStringList& texts, int dimension) {
    QJsonArray data;
    for (int i = 0; i < texts.size(); ++i)
      data.append(QJsonObject{{QStringLiteral("object"), QStringLiteral("embedding")},
                              {QStringLiteral("index"), i},
                              {QStringLiteral("embedding"), vectorFor(texts[i], dimension)}});
    return Reply::json(200,
                       QJsonObject{{QStringLiteral("object"), QStringLiteral("list")}, {QStringLiteral("data"), data}});
  }

  // A "responses" reply carrying `texts` as the content entries of one
  // output message.
  static Reply responsesReply(const QStringList& texts) {
    QJsonArray content;
    for (const QString& text : texts)
      content.append(
          QJsonObject{{QStringLiteral("type"), QStringLiteral("output_text")}, {QStringLiteral("text"), text}});
    QJsonArray output{
        QJsonObject{{QStringLiteral("type"), QStringLiteral("message")}, {QStringLiteral("content"), content}}};
    return Reply::json(200, QJsonObject{{QStringLiteral("output"), output}});
  }

  Reply defaultReply(const Request& request) const {
    if (request.path.endsWith("/embeddings")) return embeddingsReply(request.inputs(), dimension_);
    if (request.path.endsWith("/responses")) return responsesReply({QStringLiteral("{\"title\":\"Test\"}")});
    return Reply::json(404, QJsonObject{{QStringLiteral("error"), QStringLiteral("not found")}});
  }

private:
  struct Connection {
    QByteArray buffer;
  };

  void accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
      ++connections_;
      sockets_.push_back(socket);
      auto connection = std::make_shared<Connection>();
      QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
        connection->buffer += socket->readAll();
        while (auto request = take(connection->buffer)) answer(*socket, *request);
      });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
        ++closed_;
        socket->deleteLater();
      });
    }
  }

  // One complete request off the front of the buffer, if there is one.
  static std::optional<Request> take(QByteArray& buffer) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    Request request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length) return std::nullopt;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.remove(0, headerEnd + 4 + length);
    return request;
  }

  void answer(QTcpSocket& socket, const Request& request) {
    requests_.push_back(request);
    Reply reply;
    if (!scripted_.empty()) {
      reply = std::move(scripted_.front());
      scripted_.pop_front();
    } else {
      reply = handler_ ? handler_(request) : defaultReply(request);
    }
    switch (reply.behaviour) {
    case Reply::Behaviour::respond: write(socket, reply); break;
    case Reply::Behaviour::hang: break;
    case Reply::Behaviour::close: socket.abort(); break;
    case Reply::Behaviour::hold: held_.emplace_back(QPointer<QTcpSocket>(&socket), reply); break;
    }
  }

  static void write(QTcpSocket& socket, const Reply& reply) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
    head += "Content-Type: application/json\r\n";
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    socket.write(head + "\r\n" + reply.body);
    socket.flush();
  }

  int dimension_;
  std::unique_ptr<QTcpServer> server_;
  std::vector<QPointer<QTcpSocket>> sockets_;
  std::deque<Reply> scripted_;
  Handler handler_;
  std::vector<Request> requests_;
  std::vector<std::pair<QPointer<QTcpSocket>, Reply>> held_;
  int connections_ = 0;
  int closed_ = 0;
};

} // namespace velmora::testing
