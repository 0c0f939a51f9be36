#include "Velmora/intelligence/ModelConnection.h"

#include "Velmora/intelligence/Intelligence.h"

namespace velmora {

ModelConnection::ModelConnection(Intelligence& intelligence) : intelligence_(intelligence) {
  connect(&intelligence_, &Intelligence::changed, this, &ModelConnection::changed);
}

void ModelConnection::setKey(const QString& key) {
  if (key_ == key) return;
  key_ = key;
  Q_EMIT changed();
}

void ModelConnection::begin() {
  working_ = true;
  error_.reset();
  Q_EMIT changed();
}

void ModelConnection::end(std::optional<QString> error) {
  working_ = false;
  error_ = std::move(error);
  Q_EMIT changed();
}

void ModelConnection::connectKey() {
  if (working_ || intelligence_.credentialStatus().state == CredentialState::restoring || key_.trimmed().isEmpty())
    return;
  begin();
  intelligence_.configure(key_).then(this, [this](const ModelResult<void>& result) {
    if (result) key_.clear();
    end(result || result.error().isCancellation() ? std::nullopt : std::optional(result.error().description()));
  });
}

void ModelConnection::disconnectKey() {
  if (working_ || intelligence_.credentialStatus().state == CredentialState::restoring || !intelligence_.configured())
    return;
  begin();
  intelligence_.disconnect().then(this, [this](const ModelResult<void>& result) {
    if (result) key_.clear();
    end(result ? std::nullopt : std::optional(result.error().description()));
  });
}

void ModelConnection::unlockSavedKey() {
  const CredentialState state = intelligence_.credentialStatus().state;
  if (working_ || (state != CredentialState::locked && state != CredentialState::failed)) return;
  begin();
  intelligence_.restoreCredential().then(this, [this](bool taken) {
    if (taken) key_.clear();
    end(std::nullopt);
  });
}

} // namespace velmora
