/*
 * Turns a QtKeychain error into an answer for the verb that was tried. Codes that settle the
 * matter return from the switch; the rest are judged by the item's state.
 */
#include "Velmora/keyring/KeyringAnswer.h"

#include <qt6keychain/keychain.h>

namespace velmora {

KeyringAnswer interpretKeyring(KeyringVerb verb, int error, const QString& words, KeyringItem item) {
  using Kind = KeyringAnswer::Kind;
  switch (static_cast<QKeychain::Error>(error)) {
  case QKeychain::NoError: return {Kind::done, {}};
  case QKeychain::EntryNotFound:
    // Removing an entry that does not exist has reached its goal, so it counts as done.
    if (verb == KeyringVerb::remove) return {Kind::done, {}};
    return {item == KeyringItem::locked ? Kind::locked : Kind::missing, {}};
  case QKeychain::AccessDenied:
  case QKeychain::AccessDeniedByUser:
    // Only a denied read of an absent item becomes missing; any other denial means locked.
    return {verb == KeyringVerb::read && item == KeyringItem::absent ? Kind::missing : Kind::locked, {}};
  case QKeychain::NoBackendAvailable: return {Kind::noKeyring, {}};
  case QKeychain::CouldNotDeleteEntry:
  case QKeychain::NotImplemented:
  case QKeychain::OtherError: break;
  }
  if (item == KeyringItem::noKeyring) return {Kind::noKeyring, {}};
  if (item == KeyringItem::locked) return {Kind::locked, {}};
  return {Kind::failed, words};
}

} // namespace velmora
