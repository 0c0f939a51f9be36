#pragma once
// The live transport: QNetworkAccessManager on the GUI thread (it is
// asynchronous). Redirects are not followed, so a 3xx reaches the client's
// status table and the key never goes to another address. The idle time-out
// is our own timer, restarted on every bit of progress; it and a caller's
// cancel each mark the reply before aborting it, so the two are told apart.

#include "Velmora/intelligence/ModelTransport.h"

#include <QObject>

class QNetworkAccessManager;

namespace velmora {

class NetworkModelTransport final : public QObject, public ModelTransport {
public:
  explicit NetworkModelTransport(QObject* parent = nullptr);
  ~NetworkModelTransport() override;

  Pending<TransportResult> send(const ModelHttpRequest& request, const CancelToken& token) override;

private:
  QNetworkAccessManager* manager_;
};

} // namespace velmora
