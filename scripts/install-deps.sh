#!/usr/bin/env bash
# Installs every Debian package Pixalune needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-translations-l10n qt6-qpa-plugins
  libjpeg62-turbo-dev zlib1g-dev libdeflate-dev
  libwayland-dev libwayland-bin wayland-protocols qt6-wayland
  libxcb1-dev libxcb-shm0-dev libxcb-xfixes0-dev libxcb-keysyms1-dev libxcb-randr0-dev libx11-dev libx11-xcb-dev
  fonts-liberation
  # tests and benchmarks
  python3 python3-pil maim desktop-file-utils libxcb-xtest0-dev
  libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libgif-dev
  xvfb xauth openbox trayer xdotool xclip x11-utils x11-xserver-utils
  xserver-xorg-core xserver-xorg-video-dummy
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  # the Debian package and its checks
  dpkg-dev appstream lintian man-db groff-base
  # the headless Wayland session of the end-to-end tests
  sway grim wl-clipboard wtype dbus dbus-user-session passwd util-linux
  # the desktop portals of GNOME/KDE-style sessions, tried on that session, and fake
  # desktop services on a private bus
  xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk pipewire
  python3-dbus python3-gi gir1.2-glib-2.0
)

# One query for the whole list keeps the common case (all present) quick.
installed=" $(dpkg-query -W -f='${Package}:${Status} ' "${PACKAGES[@]}" 2>/dev/null || true)"
missing=()
for p in "${PACKAGES[@]}"; do
  if [[ "$installed" != *" $p:install ok installed "* ]]; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
