#pragma once
// Where the model service is and how long a request may stay silent. The
// shipped program uses `openAI()`; tests point it at their own server on the
// loopback interface. Plain http is accepted only for loopback hosts, so a
// key never travels unencrypted.

#include <QUrl>

#include <chrono>

namespace velmora {

struct ModelEndpoint {
  QUrl base;
  // The idle time-out: restarted whenever the request makes progress.
  std::chrono::milliseconds timeout{45000};

  static ModelEndpoint openAI() {
    return {QUrl(QStringLiteral("https://api.openai.com/v1/")), std::chrono::seconds(45)};
  }

  // https anywhere, http only on a loopback host.
  bool isAllowed() const;
  // The base with `path` appended as it is (no separator added).
  QUrl address(const QString& path) const;
};

} // namespace velmora
