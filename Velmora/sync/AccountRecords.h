#pragma once
// The replies of the sync service's account interface, only ever decoded.
// Keys are the field names; a required key must be present with its type
// (a missing one fails the request as an unreadable reply), an optional one
// may be absent or null, other keys are ignored. Dates travel as ISO 8601
// text ("2026-05-01T09:30:00Z", fractions and offsets allowed).
//
// - AccountOK {ok}: the value of "ok" is never looked at; a reply that
//   decodes is a success.
// - SignInOptions {google, email}: the methods the server offers.
// - SignInAttempt {id, browserURL?, expiresAt}: a server-side attempt.
// - SignInPreview {email, hasLibrary, linking}: whose account a sign-in is.
// - AccountSession {accountID, deviceID, email}: a completed sign-in.
// - AccountDetails {email?, devices}, AccountDevice {id, name, createdAt}.

#include "core/foundation/JsonCodingFwd.h"
#include "core/foundation/Timestamp.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace velmora {

struct AccountOK {
  bool ok = false;
};

struct SignInOptions {
  bool google = false;
  bool email = false;
  friend bool operator==(const SignInOptions&, const SignInOptions&) = default;
};

struct SignInAttempt {
  QString id;
  std::optional<QUrl> browserURL;
  Timestamp expiresAt;
  friend bool operator==(const SignInAttempt&, const SignInAttempt&) = default;
};

struct SignInPreview {
  QString email;
  bool hasLibrary = false;
  bool linking = false;
  friend bool operator==(const SignInPreview&, const SignInPreview&) = default;
};

struct AccountSession {
  QString accountID;
  QString deviceID;
  QString email;
  friend bool operator==(const AccountSession&, const AccountSession&) = default;
};

struct AccountDevice {
  QString id;
  QString name;
  Timestamp createdAt;
  friend bool operator==(const AccountDevice&, const AccountDevice&) = default;
};

struct AccountDetails {
  std::optional<QString> email;
  std::vector<AccountDevice> devices;
  friend bool operator==(const AccountDetails&, const AccountDetails&) = default;
};

template <>
struct JsonCoding<AccountOK> {
  static AccountOK read(const JsonValue& v);
};
template <>
struct JsonCoding<SignInOptions> {
  static SignInOptions read(const JsonValue& v);
};
template <>
struct JsonCoding<SignInAttempt> {
  static SignInAttempt read(const JsonValue& v);
};
template <>
struct JsonCoding<SignInPreview> {
  static SignInPreview read(const JsonValue& v);
};
template <>
struct JsonCoding<AccountSession> {
  static AccountSession read(const JsonValue& v);
};
template <>
struct JsonCoding<AccountDevice> {
  static AccountDevice read(const JsonValue& v);
};
template <>
struct JsonCoding<AccountDetails> {
  static AccountDetails read(const JsonValue& v);
};

} // namespace velmora
