#pragma once
// What a request to the sync service, or the sync store on this computer,
// failed with. Each case reads as a sentence for the user (description());
// requiresSignIn() says the service no longer accepts this computer's
// token, after which nothing more is sent with it.

#include <QString>

namespace velmora {

struct SyncServiceError {
  enum class Kind {
    http,            // the service answered with a failing status
    invalidResponse, // the reply could not be read
    network,         // no reply: unreachable, dropped, timed out
    storage,         // the sync store file on this computer
  };
  Kind kind = Kind::network;
  int status = 0; // http only
  QString detail; // network and storage: the underlying words
  // How long the service asks to be left alone (Retry-After, in seconds) on
  // a 429; 0 when it didn't say.
  int retryAfterSeconds = 0;

  static SyncServiceError http(int status, int retryAfterSeconds = 0) {
    return {Kind::http, status, {}, retryAfterSeconds};
  }
  static SyncServiceError invalidResponse() { return {Kind::invalidResponse, 0, {}, 0}; }
  static SyncServiceError network(QString detail) { return {Kind::network, 0, std::move(detail), 0}; }
  static SyncServiceError storage(QString detail) { return {Kind::storage, 0, std::move(detail), 0}; }

  bool requiresSignIn() const { return kind == Kind::http && (status == 401 || status == 403); }
  bool isHttp(int code) const { return kind == Kind::http && status == code; }
  QString description() const;

  friend bool operator==(const SyncServiceError&, const SyncServiceError&) = default;
};

} // namespace velmora
