/*
 * Maps each failure code to fixed English text, which for several codes also tells the user what
 * to do next or that the writing was kept.
 */
#include "Velmora/sync/SyncUIError.h"

namespace velmora {

QString describe(SyncUIError error) {
  // There is no default label, so a compiler that checks enum switches can report a newly added
  // value that has no text.
  switch (error) {
  case SyncUIError::keychain:
    return QStringLiteral("Allow keyring access to reconnect this computer. Your saved writing is safe.");
  case SyncUIError::differentLibrary:
    return QStringLiteral("This library belongs to a different account. Sign in with the account you originally "
                          "connected. Your writing has not been moved.");
  case SyncUIError::save: return QStringLiteral("Sync is waiting until your writing can be saved to disk.");
  case SyncUIError::invalidData: return QStringLiteral("A sync update could not be read. Your local writing was kept.");
  case SyncUIError::reviewChanged:
    return QStringLiteral("This writing changed while you were reviewing it. Review the latest versions before "
                          "choosing what to keep.");
  // Kept apart from `keychain` because the remedy differs: start a keyring, rather than allow
  // access to one.
  case SyncUIError::keyringUnavailable:
    return QStringLiteral("No keyring is running on this computer, so its sync connection can’t be kept. Start your "
                          "desktop’s keyring, such as GNOME Keyring or KWallet, and sign in again. Your writing is "
                          "saved on this computer.");
  case SyncUIError::unreadableReview:
    return QStringLiteral("A saved version cannot be displayed. All versions are preserved. Update Velmora before "
                          "choosing what to keep.");
  }
  // Only a value outside the enumeration gets here, and it yields a null string.
  return {};
}

} // namespace velmora
