#!/usr/bin/env bash
# Installs every Debian package Pixalune needs to build, run and test.
# Idempotent: when everything is present it only checks and returns.
# Runs on Debian 12 and 13. Where the name of what is needed differs between
# releases, an entry lists the choices as "a|b": the first one installed counts,
# else the first one the archive offers is installed.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools "libqt6opengl6-dev|qt6-base-dev" qt6-translations-l10n qt6-qpa-plugins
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
  # real GNOME Shell, headless, with its own portal back end and custom shortcuts
  gnome-shell xdg-desktop-portal-gnome gnome-settings-daemon gsettings-desktop-schemas dconf-service
  libglib2.0-bin dbus-bin
  # real KWin, headless, with KDE's portal back end (its screenshot dialogs come with
  # plasma-workspace), the service cache and the fake-input protocol that drives it;
  # Plasma's shell with its panel and system tray (plasma-desktop)
  kwin-wayland xdg-desktop-portal-kde plasma-workspace plasma-desktop qtwayland5 qml-module-qtquick-controls2
  qml-module-qtquick-layouts qml-module-org-kde-kirigami2 libkf5service-bin plasma-wayland-protocols
  # the Debian 13 tier: a trixie root made from the archive
  debootstrap curl ca-certificates rsync
  # the Windows build (mingw-w64, the -posix compilers) and its tests under Wine; the
  # sources of the C libraries it builds (scripts/mingw-deps.sh)
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine64 nasm dpkg-dev googletest
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# One query for the whole list keeps the common case (all present) quick.
read -r -a names <<<"$(printf '%s\n' "${PACKAGES[@]}" | tr '|' ' ' | tr '\n' ' ')"
installed=" $(dpkg-query -W -f='${Package}:${Status} ' "${names[@]}" 2>/dev/null || true)"
is_installed() { [[ "$installed" == *" $1:install ok installed "* ]]; }
missing=()
for entry in "${PACKAGES[@]}"; do
  IFS='|' read -r -a choices <<<"$entry"
  found=""
  for p in "${choices[@]}"; do
    if is_installed "$p"; then found="$p"; break; fi
  done
  [ -n "$found" ] || missing+=("$entry")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

$SUDO apt-get update -qq
# A package the archive can install has a candidate version; one query for all.
declare -A offered=()
read -r -a wanted <<<"$(printf '%s\n' "${missing[@]}" | tr '|' ' ' | tr '\n' ' ')"
while read -r name candidate; do
  [ "$candidate" = "(none)" ] || offered[$name]=1
done < <(apt-cache policy "${wanted[@]}" 2>/dev/null |
         awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1) } $1 == "Candidate:" { print name, $2 }')
to_install=()
unavailable=0
for entry in "${missing[@]}"; do
  IFS='|' read -r -a choices <<<"$entry"
  chosen=""
  for p in "${choices[@]}"; do
    if [ -n "${offered[$p]:-}" ]; then chosen="$p"; break; fi
  done
  if [ -z "$chosen" ]; then
    echo "install-deps: the archive offers none of: ${choices[*]}" >&2
    unavailable=1
  fi
  to_install+=("$chosen")
done
[ "$unavailable" -eq 0 ] || exit 1
echo "Installing: ${to_install[*]}"
$SUDO apt-get install -y -qq --no-install-recommends "${to_install[@]}"
