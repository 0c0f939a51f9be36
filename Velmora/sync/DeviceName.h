#pragma once
// This computer's name as the account's device list shows it: the pretty
// host name the desktop keeps (org.freedesktop.hostname1 on the system bus),
// else the machine's host name, else "Computer". Asked without waiting: the
// future finishes on a later turn of the calling thread's event loop, which
// must be running.

#include "core/foundation/Pending.h"

#include <QString>

namespace velmora {

QString fallbackDeviceName();
Pending<QString> lookUpDeviceName();

} // namespace velmora
