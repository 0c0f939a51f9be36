#pragma once
// Puts the sync screens into the program: the Account page of the settings
// (with one sign-in model per settings screen, which goes, cancelling any
// sign-in in flight, when the screen does) and the sidebar's sync row above
// Trash and Settings, which opens Settings → Account. The shell calls it
// before the library opens; nothing shows for a program without a sync
// controller.

namespace velmora {

class ShellApplication;

void installSyncScreens(ShellApplication& shell);

} // namespace velmora
