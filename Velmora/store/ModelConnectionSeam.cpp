/*
 * Turns the state of the saved model-service key into the sentence a reader is shown about it,
 * tests whether typed text amounts to a key, and keeps that typed text, announcing it only when it
 * differs.
 */
#include "Velmora/store/ModelConnectionSeam.h"

namespace velmora {

std::optional<QString> credentialIssue(const ModelConnectionState& state) {
  switch (state.credential) {
  case CredentialState::locked:
    return QStringLiteral("Your API key is saved in your keyring. Allow Velmora to access it to reconnect.");
  case CredentialState::failed:
    switch (state.keyringFailure.kind) {
    case KeyringFailure::Kind::unavailable:
      return QStringLiteral("No keyring is running on this computer, so Velmora can’t read or keep your API key. "
                            "Start your desktop’s keyring, such as GNOME Keyring or KWallet, then open Velmora "
                            "again.");
    case KeyringFailure::Kind::unreadable:
      return QStringLiteral("Your saved API key couldn’t be read from your keyring. Connect your key again to "
                            "replace it.");
    // These kinds leave only the inner switch and share the retry sentences below, which differ by
    // whether the failure carries a detail.
    case KeyringFailure::Kind::locked:
    case KeyringFailure::Kind::error: break;
    }
    // The page offers to read it again in place ("Unlock saved key").
    if (state.keyringFailure.detail.isEmpty())
      return QStringLiteral("Velmora couldn’t read your keyring. Retry access; your key hasn’t been removed.");
    return QStringLiteral("Velmora couldn’t read your keyring (%1). Retry access; your key hasn’t been removed.")
        .arg(state.keyringFailure.detail);
  case CredentialState::restoring:
  case CredentialState::ready:
  case CredentialState::missing: return std::nullopt;
  }
  // Each case above returns, so this is reached only by a value outside the enumerators.
  return std::nullopt;
}

bool hasKeyText(const QString& key) {
  // Only the test trims: " k " counts as a key and keeps its spaces, while "  " does not.
  return !key.trimmed().isEmpty();
}

void ModelConnectionSeam::setKey(const QString& key) {
  // Without this check, a listener that writes the same text back on changed() would set off
  // another signal.
  if (key == state_.key) return;
  state_.key = key;
  Q_EMIT changed();
}

} // namespace velmora
