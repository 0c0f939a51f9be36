#pragma once
// What the desktop's secret store holds under a service and an account,
// asked over the session bus of the Secret Service without unlocking
// anything or showing a prompt: whether any secret store answers at all,
// and whether such an item is there, locked or not. The stores of the sync
// connection and of the model key use it to tell "no keyring" and "locked"
// apart from "nothing saved", which the keyring library's own answers
// blur (a read of a locked item answers "not found" once its unlock prompt
// was dismissed, and a missing keyring daemon is an error like any other).
//
// Items are found by the attributes qtkeychain stores them under: "server"
// the service, "user" the account.

#include "core/foundation/Pending.h"

#include <QString>

namespace velmora {

enum class KeyringItem {
  noKeyring, // no session bus, or no Secret Service on it
  absent,
  unlocked,
  locked,
};

// Waits on the session bus: never on the GUI thread.
KeyringItem probeKeyringItem(const QString& service, const QString& account);
// The same without waiting: the answer comes on the calling thread's event
// loop.
Pending<KeyringItem> probeKeyringItemLater(const QString& service, const QString& account);

} // namespace velmora
