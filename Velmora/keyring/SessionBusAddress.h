#pragma once
// Where the keyring's session bus is, settled once before anything talks
// D-Bus. Without an address in the environment, libdbus and GDBus fall back
// to "autolaunch": they fork the process to run dbus-launch and wait for it.
// A fork of a program holding a large library copies its page tables and
// leaves every page copy-on-write, so each page written afterwards faults
// once more: the first Return and undo after opening paid for it. Where
// autolaunch can't find or start a bus anyway (no dbus-launch), the program
// says so up front, and the keyring answers "no keyring" as it did.

#include <QByteArray>

#include <optional>

namespace velmora {

struct SessionBusFacts {
  bool addressSet = false;        // DBUS_SESSION_BUS_ADDRESS is in the environment
  bool runtimeBusExists = false;  // $XDG_RUNTIME_DIR/bus, which both libraries look for first
  bool launcherInstalled = false; // dbus-launch on the PATH
};

// The address to put in the environment, or nothing to leave it as it is.
std::optional<QByteArray> sessionBusAddressFor(const SessionBusFacts& facts);

// Reads the environment and the file system and applies the answer. Call it
// before the application object is made: Qt's accessibility bridge asks for
// the bus as it starts.
void settleSessionBusAddress();

} // namespace velmora
