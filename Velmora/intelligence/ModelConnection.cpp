/*
 * Runs the settings page's key actions over the Intelligence object, one at a time. Each action
 * checks that it may run, calls begin, starts its asynchronous call and finishes in end, and the
 * working flag set between those two refuses a second action. state is put together afresh on each
 * call, so changed only has to tell the page to read it again.
 */
#include "Velmora/intelligence/ModelConnection.h"

#include "Velmora/intelligence/Intelligence.h"

namespace velmora {

ModelConnection::ModelConnection(Intelligence& intelligence) : intelligence_(intelligence) {
  connect(&intelligence_, &Intelligence::changed, this, &ModelConnection::changed);
}

ModelConnectionState ModelConnection::state() const {
  const CredentialStatus credential = intelligence_.credentialStatus();
  ModelConnectionState state;
  state.credential = credential.state;
  state.keyringFailure = credential.failure;
  state.waitingForKeychain = intelligence_.waitingForKeychain();
  // While an action runs the page tells which one by `configured`; a connect
  // that has just taken its key must not read as a disconnect meanwhile.
  state.configured = working_ ? configuredAtBegin_ : intelligence_.configured();
  state.status = intelligence_.status();
  state.clientError = intelligence_.error();
  state.key = key_;
  state.working = working_;
  state.connectionError = error_;
  return state;
}

void ModelConnection::setKey(const QString& key) {
  // An equal key emits nothing, so a field that writes back what it was given cannot loop.
  if (key_ == key) return;
  key_ = key;
  Q_EMIT changed();
}

void ModelConnection::begin() {
  working_ = true;
  // Read before the call starts, since the action itself may change the answer.
  configuredAtBegin_ = intelligence_.configured();
  error_.reset();
  Q_EMIT changed();
}

void ModelConnection::end(std::optional<QString> error) {
  working_ = false;
  error_ = std::move(error);
  Q_EMIT changed();
}

void ModelConnection::connectKey() {
  if (working_ || intelligence_.credentialStatus().state == CredentialState::restoring || !hasKeyText(key_)) return;
  begin();
  intelligence_.configure(key_).then(this, [this](const ModelResult<void>& result) {
    if (result) key_.clear();
    // A cancelled connect ends without a sentence, and the typed key stays in the field.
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
  // Restoring needs no test of its own here, being neither locked nor failed.
  if (working_ || (state != CredentialState::locked && state != CredentialState::failed)) return;
  begin();
  intelligence_.restoreCredential().then(this, [this](bool taken) {
    if (taken) key_.clear();
    // No sentence is set even when no key was taken; state still carries the credential's own
    // state and failure.
    end(std::nullopt);
  });
}

} // namespace velmora
