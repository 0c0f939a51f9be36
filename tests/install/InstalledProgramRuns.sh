#!/usr/bin/env bash
# An installed copy runs: `cmake --install` into a staging folder (as a
# package build does), with its modules and PDF page reader, then the installed program starts from there on an X
# display of the test's own with a new library, shows its window with the
# program's icon, and quits cleanly on SIGTERM.
# Usage: InstalledProgramRuns.sh <build folder>. Exits 77 (skipped) where
# Xvfb or the X tools are missing.
set -uo pipefail
build=$1
for tool in Xvfb xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
xvfb=""
program=""
cleanup() {
  [ -n "$program" ] && kill -KILL "$program" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; [ -f "$work/program.log" ] && { echo "the program said:"; cat "$work/program.log"; }; exit 1; }

DESTDIR=$work/root cmake --install "$build" --prefix /usr >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }
prefix=$work/root/usr
for file in bin/velmora bin/velmora-sync-service lib/velmora/velmora-script-engine.so lib/velmora/velmora-media.so \
            lib/velmora/velmora-pdf-page share/velmora/highlight.min.js share/velmora/mathjax-tex-svg.js \
            share/applications/velmora.desktop share/icons/hicolor/scalable/apps/velmora.svg \
            share/icons/hicolor/48x48/apps/velmora.png share/icons/hicolor/256x256/apps/velmora.png; do
  [ -s "$prefix/$file" ] || fail "$file was not installed"
done
# The script engine and the PDF and media libraries are modules the program
# loads at first use, from its own library folder: each must be there,
# export its entry and find the libraries it needs.
for entry in velmora-script-engine:velmoraMakeScriptEngine velmora-media:velmoraMediaModule; do
  module=$prefix/lib/velmora/${entry%%:*}.so
  nm -D --defined-only "$module" | grep -q " ${entry##*:}\$" || fail "the ${entry%%:*} module exports no ${entry##*:}"
  ldd "$module" | grep -q 'not found' && fail "the ${entry%%:*} module misses a library: $(ldd "$module" | grep 'not found')"
done
# A PDF's first page is read by a program of its own, started per file from
# the same folder: it must run and find its libraries.
reader=$prefix/lib/velmora/velmora-pdf-page
[ -x "$reader" ] || fail "the PDF page reader is not executable"
ldd "$reader" | grep -q 'not found' && fail "the PDF page reader misses a library: $(ldd "$reader" | grep 'not found')"
"$reader" "$work/missing.pdf" 720 960 >/dev/null 2>&1
[ $? -eq 1 ] || fail "the PDF page reader didn't run (a missing file must give status 1)"
grep -qx 'Icon=velmora' "$prefix/share/applications/velmora.desktop" || fail "the desktop entry names no icon"
grep -q 'x-scheme-handler/com.velmora.auth' "$prefix/share/applications/velmora.desktop" ||
  fail "the desktop entry doesn't handle sign-in callbacks"

# A display of its own: Xvfb writes its number once it accepts connections.
exec 3< <(Xvfb -displayfd 1 -screen 0 1400x1000x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r -t 20 _ xvfb <&3 || fail "Xvfb did not start"
read -r -t 20 number <&3 || fail "Xvfb gave no display"
export DISPLAY=:$number

home=$work/home
mkdir -p "$home/data" "$home/config" "$home/runtime"
chmod 700 "$home/runtime"
env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
  XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb "$prefix/bin/velmora" >"$work/program.log" 2>&1 &
program=$!

window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1)
[ -n "$window" ] || fail "the installed program's window did not show"
# The icon is a property the window may receive after it is mapped; on a busy
# machine that can take a while, so wait for it rather than read it once.
has_icon() {
  local candidate
  for candidate in $(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null); do
    xprop -id "$candidate" _NET_WM_ICON 2>/dev/null | grep -q 'Icon (' && return 0
  done
  return 1
}
waited=0
until has_icon; do
  kill -0 "$program" 2>/dev/null || fail "the program died before its window had an icon"
  [ "$waited" -ge 1200 ] && fail "the window has no icon"
  sleep 0.1
  waited=$((waited + 1))
done
kill -0 "$program" 2>/dev/null || fail "the program died"

kill -TERM "$program"
status=0
wait "$program" || status=$?
program=""
[ "$status" -eq 0 ] || fail "the program ended with status $status after SIGTERM"
[ -f "$home/data/Orvane/collection.sqlite" ] || fail "the program made no library"
echo "the installed program started, showed its icon and quit cleanly"
