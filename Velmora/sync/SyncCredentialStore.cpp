/*
 * Keeps one credential as encoded JSON bytes behind a mutex, so damaged data can be held and is
 * met only when load decodes it. The unavailable and locked flags decide first, in that order,
 * whether load, save and remove reach the item. A save ends by going through load, so it succeeds
 * only once the stored bytes decode again.
 */
#include "Velmora/sync/SyncCredentialStore.h"

namespace velmora {

std::expected<std::optional<SyncCredential>, SyncFailure> MemorySyncCredentialStore::load(bool allowInteraction) {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(SyncFailure::of(SyncUIError::keyringUnavailable));
  if (locked_) {
    if (!allowInteraction) return std::unexpected(SyncFailure::of(SyncUIError::keychain));
    // The unlock lasts: later loads without interaction, saves and removals pass this check until
    // setLocked(true).
    locked_ = false;
  }
  if (!item_) return std::optional<SyncCredential>();
  auto credential = SyncCredential::decoded(*item_);
  // A damaged item is reported and kept: removing it is the user's choice.
  if (!credential) return std::unexpected(SyncFailure::saying(credential.error().description()));
  return std::optional<SyncCredential>(std::move(*credential));
}

std::expected<void, SyncFailure> MemorySyncCredentialStore::save(const SyncCredential& credential) {
  {
    // The inner scope frees the mutex before load takes it again; std::mutex is not recursive, so
    // holding it across that call would deadlock.
    std::lock_guard lock(mutex_);
    if (unavailable_) return std::unexpected(SyncFailure::of(SyncUIError::keyringUnavailable));
    if (locked_) return std::unexpected(SyncFailure::of(SyncUIError::keychain));
    item_ = credential.encoded();
  }
  auto back = load(true);
  if (!back) return std::unexpected(back.error());
  // Another thread may replace or remove the item between the two locks; a missing item or a
  // different token then fails the save.
  if (!*back || (*back)->token != credential.token) return std::unexpected(SyncFailure::of(SyncUIError::keychain));
  return {};
}

std::expected<void, SyncFailure> MemorySyncCredentialStore::remove() {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(SyncFailure::of(SyncUIError::keyringUnavailable));
  if (locked_) return std::unexpected(SyncFailure::of(SyncUIError::keychain));
  item_.reset();
  return {};
}

void MemorySyncCredentialStore::setLocked(bool locked) {
  std::lock_guard lock(mutex_);
  locked_ = locked;
}

void MemorySyncCredentialStore::setUnavailable(bool unavailable) {
  std::lock_guard lock(mutex_);
  unavailable_ = unavailable;
}

void MemorySyncCredentialStore::setItem(std::optional<QByteArray> data) {
  std::lock_guard lock(mutex_);
  item_ = std::move(data);
}

std::optional<QByteArray> MemorySyncCredentialStore::item() const {
  std::lock_guard lock(mutex_);
  return item_;
}

} // namespace velmora
