#pragma once
// The saved model key as the secret store answers for it, and the status
// codes every answer is told in. One table turns a store's status (and the
// bytes it returned) into what the key's state becomes:
//   0 with non-empty UTF-8 bytes → saved; 0 otherwise → failed(-26275);
//   -25300 not found → missing; -25308, -25293, -128 → locked (held back,
//   denied, or the user declined the prompt); anything else → failed(status).

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

namespace keychainStatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t interactionNotAllowed = -25308;
inline constexpr std::int32_t authenticationFailed = -25293;
inline constexpr std::int32_t userCancelled = -128;
inline constexpr std::int32_t notAvailable = -25291;
inline constexpr std::int32_t other = -25299;
inline constexpr std::int32_t decode = -26275;
} // namespace keychainStatus

struct CredentialLoad {
  enum class Kind { saved, failed, missing, locked };

  Kind kind = Kind::missing;
  QString key;                // saved: the text, not trimmed
  std::int32_t status = 0;    // failed: the store's status

  static CredentialLoad saved(QString key) { return {Kind::saved, std::move(key), 0}; }
  static CredentialLoad failed(std::int32_t status) { return {Kind::failed, {}, status}; }
  static CredentialLoad missing() { return {Kind::missing, {}, 0}; }
  static CredentialLoad locked() { return {Kind::locked, {}, 0}; }

  static CredentialLoad decode(std::int32_t status, const std::optional<QByteArray>& data);

  friend bool operator==(const CredentialLoad&, const CredentialLoad&) = default;
};

} // namespace velmora
