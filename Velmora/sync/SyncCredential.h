#pragma once
// The saved sync connection of this computer: the service it belongs to,
// the account, this device's id in it, the device secret (the token) and
// the account's e-mail when known.
//
// JSON: "server", "accountID", "deviceID", "token" required strings;
// "email" written only when present and read leniently (absent or null is
// none). Other keys are ignored.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/JsonError.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace velmora {

struct SyncCredential {
  QString server;
  QString accountID;
  QString deviceID;
  QString token;
  std::optional<QString> email;

  QByteArray encoded() const;
  static std::expected<SyncCredential, JsonError> decoded(const QByteArray& json);

  friend bool operator==(const SyncCredential&, const SyncCredential&) = default;
};

template <>
struct JsonCoding<SyncCredential> {
  static SyncCredential read(const JsonValue& v);
  static void write(JsonWriter& w, const SyncCredential& credential);
};

} // namespace velmora
