#!/usr/bin/env bash
# Makes the desktop start this build's program for sign-in callback
# addresses ("com.velmora.auth://…"): the program's desktop entry, with
# this build's program as its command, in the user's applications folder,
# registered with xdg-mime as the scheme's handler. Does nothing without
# xdg-mime or without a desktop session to register it in.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v xdg-mime >/dev/null 2>&1 || exit 0
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || exit 0
program="$(pwd)/${BUILD_DIR:-build}/Velmora/velmora"
applications="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$applications"
sed "s|^Exec=velmora %u$|Exec=\"$program\" %u|" Velmora/install/velmora.desktop >"$applications/velmora.desktop"
xdg-mime default velmora.desktop x-scheme-handler/com.velmora.auth
