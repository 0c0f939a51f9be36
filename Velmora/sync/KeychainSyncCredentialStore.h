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
// load(allowInteraction false) never prompts: it first asks the Secret
// Service over the session bus whether its default collection is locked,
// and fails with the keychain sentence when it is, or when the service
// can't tell (no bus, no service, no default collection); only an unlocked
// collection is read. Entry not found is none; any other keychain answer is
// the keychain sentence; data that is not a credential is the decoder's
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

  // Whether the Secret Service's default collection is locked; none when the
  // session bus, the service or the collection doesn't answer.
  static std::optional<bool> defaultCollectionLocked();
};

} // namespace velmora
