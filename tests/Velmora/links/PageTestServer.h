#pragma once
// Web pages served by the test itself on 127.0.0.1 (an ephemeral port), one
// request per connection. Each path answers as scripted: a status, headers and
// a body; or never (hang); or an endless body without a declared length
// (stream), sent in chunks of the chunked transfer encoding when asked.
// Unknown paths answer 404. Requests and the bytes sent are counted by path.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::testing {

class PageTestServer {
public:
  struct Reply {
    enum class Behaviour { respond, hang, stream };
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Behaviour behaviour = Behaviour::respond;
    bool declareLength = true;
    bool chunked = false;
  };

  PageTestServer() {
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    server_.listen(QHostAddress::LocalHost);
  }

  QByteArray base() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()); }
  QString url(const char* path) const { return QString::fromLatin1(base() + path); }
  void route(const QByteArray& path, Reply reply) { routes_.insert(path, std::move(reply)); }
  int requests(const QByteArray& path) const { return counts_.value(path); }
  qint64 sent(const QByteArray& path) const { return sent_.value(path); }

  static Reply html(QByteArray body, QByteArray contentType = "text/html; charset=utf-8") {
    return {200, {{"Content-Type", std::move(contentType)}}, std::move(body)};
  }

private:
  void read(QTcpSocket* socket) {
    QByteArray& buffer = pendingRequests_[socket];
    buffer += socket->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QByteArray path = buffer.split(' ').value(1);
    pendingRequests_.remove(socket);
    ++counts_[path];
    const Reply reply = routes_.value(path, Reply{404, {{"Content-Type", "text/plain"}}, "missing"});
    if (reply.behaviour == Reply::Behaviour::hang) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (reply.behaviour == Reply::Behaviour::respond && reply.declareLength)
      head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    if (reply.chunked) head += "Transfer-Encoding: chunked\r\n";
    const auto framed = [chunked = reply.chunked](const QByteArray& bytes) {
      return chunked ? QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n" : bytes;
    };
    socket->write(head + "\r\n" + (reply.body.isEmpty() ? QByteArray() : framed(reply.body)));
    if (reply.behaviour == Reply::Behaviour::stream) {
      // Keep the body coming for as long as the client reads it.
      QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, path, framed](qint64 written) {
        sent_[path] += written;
        if (socket->bytesToWrite() < 65536) socket->write(framed(QByteArray(16384, 'x')));
      });
      return;
    }
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  QHash<QByteArray, Reply> routes_;
  QHash<QByteArray, int> counts_;
  QHash<QByteArray, qint64> sent_;
  QHash<QTcpSocket*, QByteArray> pendingRequests_;
};

} // namespace velmora::testing
