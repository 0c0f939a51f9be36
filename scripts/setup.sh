#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine: the Debian packages
# that are missing (one `apt-get update` at most) and the pinned npm assets.
# Safe to run again: it does nothing when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential g++ cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev qt6-pdf-dev
  libgl-dev libxkbcommon-dev
  libsqlite3-dev libsimdjson-dev libicu-dev libidn2-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev libgumbo-dev libzip-dev libssl-dev publicsuffix
  qtkeychain-qt6-dev libmozjs-102-dev libenchant-2-dev hunspell-en-us
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-image-formats-plugins
  # Qt Multimedia's GStreamer backend decodes video with these: containers
  # and VP8/VP9 (base, good), H.264 and the rest (libav), GL upload (gl).
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-gl
  xvfb xauth fonts-dejavu-core adwaita-icon-theme
  xdotool xclip x11-apps x11-utils dpkg-dev clang-format
  # A window manager for the journeys that follow the keyboard back to the
  # window after a question over it closes, as a desktop gives it back.
  openbox
  # The fuzz targets' mutating runs in the tests: clang and its libFuzzer.
  clang libclang-rt-14-dev
  dbus-daemon gnome-keyring libsecret-1-0
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# Some machines carry a Node.js build that bundles npm and conflicts with
# Debian's npm package: ask for Debian's only when there is no npm at all.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# highlight.js and MathJax come from the npm registry, pinned by
# package-lock.json, into an ignored folder; nothing third-party is committed.
if [ ! -f third_party/node_modules/@highlightjs/cdn-assets/highlight.min.js ] ||
   [ ! -f third_party/node_modules/mathjax-full/es5/output/svg/fonts/tex.js ]; then
  (cd third_party && npm ci --no-audit --no-fund --loglevel=error)
fi

# Sign-in in the browser comes back through the desktop: register the
# program for its callback addresses where there is a desktop session.
bash scripts/register-sign-in-handler.sh || echo "setup: the sign-in callback handler was not registered" >&2
