#include "sync-service/service/BusyAnswers.h"

#include <QTimer>

#include <algorithm>

namespace velmora::service {

BusyAnswers::~BusyAnswers() {
  // Reset rather than closed with their answers half sent; owner_ deletes them.
  for (ServiceSocket* socket : sockets_) socket->abort();
}

void BusyAnswers::answer(std::unique_ptr<ServiceSocket> owned, ServiceReply reply) {
  if (limits_.connections <= 0) return;
  while (count() >= limits_.connections) drop(sockets_.front());
  ServiceSocket* socket = owned.release();
  socket->setParent(&owner_);
  sockets_.push_back(socket);
  reply.extraFields.push_back({"Retry-After", QByteArray::number(std::max(limits_.retryAfterSeconds, 1))});
  // Answered once its request begins: a client that sent nothing yet might
  // take the answer for a stray one.
  socket->readable = [this, socket, reply = std::move(reply), answered = false]() mutable {
    if (answered) return;
    if (socket->bytesAvailable() == 0) {
      // Gone without a word; dropped after this call, which dropping would end.
      if (socket->peerFinished()) QTimer::singleShot(0, socket, [this, socket] { drop(socket); });
      return;
    }
    answered = true;
    socket->write(reply.head(false, false));
    socket->write(reply.body);
    socket->finish(); // the rest of the request is read and dropped
  };
  socket->closed = [this, socket] {
    forget(socket);
    socket->deleteLater();
  };
  QTimer::singleShot(limits_.lifeMs, socket, [this, socket] { drop(socket); });
}

void BusyAnswers::forget(ServiceSocket* socket) {
  sockets_.erase(std::remove(sockets_.begin(), sockets_.end(), socket), sockets_.end());
}

void BusyAnswers::drop(ServiceSocket* socket) {
  forget(socket);
  socket->abort(); // tells nobody: it is forgotten already
  socket->deleteLater();
}

} // namespace velmora::service
