#pragma once
// The saved model key as the secret store answers for it. A read's answer
// (KeyringAnswer.h) and the bytes it gave become what the key's state
// becomes: done with non-empty UTF-8 text → saved; done otherwise → failed,
// unreadable; missing → missing; locked → locked (a key is saved and the
// keyring holds it back); no keyring → failed, unavailable; failed → failed
// with the keyring's words.

#include "Velmora/keyring/KeyringAnswer.h"
#include "Velmora/store/KeyringFailure.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

struct CredentialLoad {
  enum class Kind { saved, failed, missing, locked };

  Kind kind = Kind::missing;
  QString key;            // saved: the text, not trimmed
  KeyringFailure failure; // failed: why

  static CredentialLoad saved(QString key) { return {Kind::saved, std::move(key), {}}; }
  static CredentialLoad failed(KeyringFailure failure) { return {Kind::failed, {}, std::move(failure)}; }
  static CredentialLoad missing() { return {Kind::missing, {}, {}}; }
  static CredentialLoad locked() { return {Kind::locked, {}, {}}; }

  static CredentialLoad of(const KeyringAnswer& answer, const std::optional<QByteArray>& data);

  friend bool operator==(const CredentialLoad&, const CredentialLoad&) = default;
};

// A failed write or removal of the key, as the page says it.
KeyringFailure keyringFailureOf(const KeyringAnswer& answer);

} // namespace velmora
