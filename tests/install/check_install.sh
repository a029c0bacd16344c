#!/bin/sh
# Installs the build into a throw-away prefix and checks that a desktop finds
# the program, its menu entry, its icon, its software-centre entry and its manual
# page where it looks for them.
set -eu
build="$1"
app_id=fr.orvandine.pixalune
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install layout: $*" >&2; exit 1; }
[ -x "$prefix/bin/pixalune" ] || fail "bin/pixalune missing or not executable"
[ -x "$prefix/libexec/pixalune/pixalune" ] || fail "libexec/pixalune/pixalune missing or not executable"
# Only the program reads PIXALUNE_PLATFORM: its refusal shows the installed launcher finds it.
refusal=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$prefix" XDG_RUNTIME_DIR="$prefix" PIXALUNE_PLATFORM=mir \
          "$prefix/bin/pixalune" 2>&1) && fail "the installed pixalune started with PIXALUNE_PLATFORM=mir"
[ "$refusal" = "pixalune: unknown platform 'mir' in PIXALUNE_PLATFORM (x11 or wayland)" ] ||
  fail "the installed pixalune did not reach its program: '$refusal'"
desktop="$prefix/share/applications/$app_id.desktop"
[ -f "$desktop" ] || fail "share/applications/$app_id.desktop missing"
# KWin grants its restricted interfaces by comparing the program's own path with
# Exec=: the resident program the launcher becomes, named absolutely, under this
# install's prefix.
grep -qx "Exec=$prefix/libexec/pixalune/pixalune" "$desktop" ||
  fail "desktop entry does not run $prefix/libexec/pixalune/pixalune: $(grep '^Exec=' "$desktop")"
grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$desktop" ||
  fail "desktop entry does not ask KWin for the window picture"
# A prefix with a space is quoted, as the desktop entry's Exec= rules want.
spaced="$prefix/with space"
cmake --install "$build" --prefix "$spaced" >/dev/null
grep -qx "Exec=\"$spaced/libexec/pixalune/pixalune\"" "$spaced/share/applications/$app_id.desktop" ||
  fail "a prefix with a space is not quoted: $(grep '^Exec=' "$spaced/share/applications/$app_id.desktop")"
grep -qx 'Icon=pixalune' "$desktop" || fail "desktop entry does not name the icon"
for size in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/pixalune.png"
  [ -f "$icon" ] || fail "icon ${size}x${size} missing"
  # PNG signature and the IHDR width, which must be the folder's size.
  head -c 8 "$icon" | od -An -tx1 | tr -d ' \n' | grep -q '^89504e470d0a1a0a$' || fail "icon $size is not a PNG"
  width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  [ "$width" = "$size" ] || fail "icon in ${size}x${size} is $width pixels wide"
done
[ -f "$prefix/share/metainfo/$app_id.metainfo.xml" ] || fail "share/metainfo/$app_id.metainfo.xml missing"
gzip -t "$prefix/share/man/man1/pixalune.1.gz" 2>/dev/null || fail "share/man/man1/pixalune.1.gz missing or not gzip"
echo "install layout ok"
