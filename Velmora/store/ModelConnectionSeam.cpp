#include "Velmora/store/ModelConnectionSeam.h"

namespace velmora {

std::optional<QString> credentialIssue(const ModelConnectionState& state) {
  switch (state.credential) {
  case CredentialState::locked:
    return QStringLiteral("Your API key is saved in Keychain. Allow Velmora to access it to reconnect.");
  case CredentialState::failed:
    return QStringLiteral("Velmora couldn’t read Keychain (%1). Retry access; your key hasn’t been removed.")
        .arg(state.failureCode);
  case CredentialState::restoring:
  case CredentialState::ready:
  case CredentialState::missing: return std::nullopt;
  }
  return std::nullopt;
}

bool hasKeyText(const QString& key) { return !key.trimmed().isEmpty(); }

void ModelConnectionSeam::setKey(const QString& key) {
  if (key == state_.key) return;
  state_.key = key;
  Q_EMIT changed();
}

} // namespace velmora
