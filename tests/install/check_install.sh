#!/bin/sh
# Installs the build into a throw-away prefix and checks that a desktop finds
# the program, its menu entry and its icon where it looks for them.
set -eu
build="$1"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install layout: $*" >&2; exit 1; }
[ -x "$prefix/bin/pixalune" ] || fail "bin/pixalune missing or not executable"
desktop="$prefix/share/applications/pixalune.desktop"
[ -f "$desktop" ] || fail "share/applications/pixalune.desktop missing"
grep -qx 'Exec=pixalune' "$desktop" || fail "desktop entry does not run pixalune"
grep -qx 'Icon=pixalune' "$desktop" || fail "desktop entry does not name the icon"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate "$desktop" || fail "desktop entry is not valid"
fi
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/pixalune.png"
  [ -f "$icon" ] || fail "icon ${size}x${size} missing"
  # PNG signature and the IHDR width, which must be the folder's size.
  head -c 8 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' || fail "icon $size is not a PNG"
  width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  [ "$width" = "$size" ] || fail "icon in ${size}x${size} is $width pixels wide"
done
echo "install layout ok"
