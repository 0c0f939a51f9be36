#pragma once
// Connections the service takes no further: from a source that holds its
// share of connections already (429), or when every connection is taken and
// none can give way (503). Each is told so before it closes, with
// Retry-After, so its client hears the service is busy rather than finding
// it gone: it is read only until its request begins, answered, and closed
// once its client took the answer. They have a budget of their own: at
// most `connections` at once, each for at most `lifeMs`, the oldest giving
// way to a newer one, so a flood of them costs little and never takes from
// the connections served.

#include "sync-service/service/ServiceReply.h"
#include "sync-service/service/ServiceSocket.h"

#include <QObject>

#include <deque>
#include <memory>

namespace velmora::service {

struct BusyAnswerLimits {
  int connections = 64;
  int lifeMs = 3000;
  // Retry-After of the answers: connections come and go within seconds.
  int retryAfterSeconds = 5;
};

class BusyAnswers {
public:
  explicit BusyAnswers(BusyAnswerLimits limits) : limits_(limits) {}
  ~BusyAnswers();
  BusyAnswers(const BusyAnswers&) = delete;
  BusyAnswers& operator=(const BusyAnswers&) = delete;

  // Answers the connection `reply`, with Retry-After, and closes it.
  void answer(std::unique_ptr<ServiceSocket> socket, ServiceReply reply);
  // Connections being answered now.
  int count() const { return static_cast<int>(sockets_.size()); }

private:
  void forget(ServiceSocket* socket);
  void drop(ServiceSocket* socket);

  BusyAnswerLimits limits_;
  // Owns every socket, those over and waiting to be deleted among them.
  QObject owner_;
  // Those not over yet, oldest first.
  std::deque<ServiceSocket*> sockets_;
};

} // namespace velmora::service
