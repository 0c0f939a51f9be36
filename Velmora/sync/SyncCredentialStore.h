#pragma once
// Where the saved connection lives: load, save and remove, each safe to
// call from any thread (the controller calls them on a worker, never on the
// GUI thread, since a keychain may wait for the user).
//
// - load(allowInteraction): the saved credential, none when nothing is
//   saved; with allowInteraction false it must never prompt (a locked store
//   fails with the keychain sentence instead). An item that does not decode
//   fails with the decoder's words and is kept.
// - save: replaces the saved credential; succeeds only when reading it back
//   gives the same token.
// - remove: succeeds also when nothing was saved.
//
// MemorySyncCredentialStore keeps the item in memory, for tests and for a
// desktop without a secret store; it can be told to act locked, to act as a
// desktop where no keyring runs, or to hold damaged data.

#include "Velmora/sync/SyncCredential.h"
#include "Velmora/sync/SyncFailure.h"

#include <QByteArray>

#include <expected>
#include <mutex>
#include <optional>

namespace velmora {

class SyncCredentialStore {
public:
  virtual ~SyncCredentialStore() = default;
  virtual std::expected<std::optional<SyncCredential>, SyncFailure> load(bool allowInteraction) = 0;
  virtual std::expected<void, SyncFailure> save(const SyncCredential& credential) = 0;
  virtual std::expected<void, SyncFailure> remove() = 0;
};

class MemorySyncCredentialStore final : public SyncCredentialStore {
public:
  std::expected<std::optional<SyncCredential>, SyncFailure> load(bool allowInteraction) override;
  std::expected<void, SyncFailure> save(const SyncCredential& credential) override;
  std::expected<void, SyncFailure> remove() override;

  // Locked: loading without interaction fails; with interaction it unlocks.
  void setLocked(bool locked);
  void setUnavailable(bool unavailable);
  void setItem(std::optional<QByteArray> data);
  std::optional<QByteArray> item() const;

private:
  mutable std::mutex mutex_;
  std::optional<QByteArray> item_;
  bool locked_ = false;
  bool unavailable_ = false;
};

} // namespace velmora
