#pragma once
// The only seam between the model client and the network. A transport sends
// one POST and reports what came back: an HTTP status and body, or why
// nothing usable came (the service unreachable or timed out, or the caller
// cancelled). It never interprets a status; the client does.

#include "Velmora/intelligence/CancelToken.h"
#include "core/foundation/Pending.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <expected>
#include <optional>

namespace velmora {

struct ModelHttpRequest {
  QUrl url;
  QByteArray authorization;
  QByteArray body;
  std::chrono::milliseconds timeout{45000};
};

struct ModelHttpResponse {
  // Absent when what came back was not an HTTP response.
  std::optional<int> status;
  QByteArray body;
};

enum class TransportFailure {
  // No connection, refused, closed, host not found, TLS failure, time-out.
  unreachable,
  // The caller's token was cancelled.
  cancelled,
};

using TransportResult = std::expected<ModelHttpResponse, TransportFailure>;

class ModelTransport {
public:
  virtual ~ModelTransport() = default;
  // Called on the GUI thread; the future finishes there too.
  virtual Pending<TransportResult> send(const ModelHttpRequest& request, const CancelToken& token) = 0;
};

} // namespace velmora
