#pragma once
// The saved sync connection in the desktop's secret store, through
// qtkeychain: service "com.velmora.sync", key "device", the credential's
// JSON as the secret. No insecure fallback: without a secret store nothing
// is kept.
//
// The operations are called on a worker and wait there. qtkeychain runs its
// jobs one at a time through a queue that is not safe across threads, and
// the model key's store runs its jobs on the GUI thread, so each job here
// is made and started on the GUI thread too (its work is asynchronous; the
// GUI thread never waits) while the calling worker waits for its answer.
// Called on the GUI thread itself, an operation runs the job in a local
// event loop instead.
//
// Every operation first asks the Secret Service over the session bus what
// it holds under the item (KeyringProbe.h), which never prompts, and reads
// qtkeychain's answer beside it (KeyringAnswer.h): no keyring running fails
// with keyringUnavailable, a locked item with the keychain sentence (access
// is needed), nothing saved is none, and any other failure says the
// keyring's own words. load(allowInteraction false) reads only an unlocked
// item, so it never prompts. Data that is not a credential is the decoder's
// error, and the item is kept. save() writes, then reads back with prompts
// allowed and succeeds only on the same token; remove() succeeds when there
// was nothing.

#include "Velmora/sync/SyncCredentialStore.h"

#include <QString>

#include <optional>

namespace velmora {

class KeychainSyncCredentialStore final : public SyncCredentialStore {
public:
  std::expected<std::optional<SyncCredential>, SyncFailure> load(bool allowInteraction) override;
  std::expected<void, SyncFailure> save(const SyncCredential& credential) override;
  std::expected<void, SyncFailure> remove() override;

  static QString service() { return QStringLiteral("com.velmora.sync"); }
  static QString account() { return QStringLiteral("device"); }
};

} // namespace velmora
