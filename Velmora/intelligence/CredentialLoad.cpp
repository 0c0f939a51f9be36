/*
 * Maps what the keyring answered to the state of the saved key, and to the failure to report when
 * there is one.
 */
#include "Velmora/intelligence/CredentialLoad.h"

#include <QStringDecoder>

namespace velmora {

CredentialLoad CredentialLoad::of(const KeyringAnswer& answer, const std::optional<QByteArray>& data) {
  switch (answer.kind) {
  case KeyringAnswer::Kind::done: {
    if (!data || data->isEmpty()) return failed({KeyringFailure::Kind::unreadable, {}});
    // Stateless makes a sequence cut off at the end an error instead of carrying it over to a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(*data);
    if (utf8.hasError()) return failed({KeyringFailure::Kind::unreadable, {}});
    return saved(std::move(text));
  }
  case KeyringAnswer::Kind::missing: return missing();
  case KeyringAnswer::Kind::locked: return locked();
  case KeyringAnswer::Kind::noKeyring:
  case KeyringAnswer::Kind::failed: return failed(keyringFailureOf(answer));
  }
  return missing();
}

KeyringFailure keyringFailureOf(const KeyringAnswer& answer) {
  switch (answer.kind) {
  case KeyringAnswer::Kind::noKeyring: return {KeyringFailure::Kind::unavailable, {}};
  case KeyringAnswer::Kind::locked: return {KeyringFailure::Kind::locked, {}};
  // These kinds share the general error, with the keyring's own words passed along.
  case KeyringAnswer::Kind::done:
  case KeyringAnswer::Kind::missing:
  case KeyringAnswer::Kind::failed: break;
  }
  return {KeyringFailure::Kind::error, answer.words};
}

} // namespace velmora
