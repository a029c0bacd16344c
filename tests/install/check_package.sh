#!/bin/sh
# Builds the Debian package from the build folder, as `make package` does, and checks
# it: exactly the expected files, Depends computed from the program's libraries, no
# maintainer script, the unpacked program answering --version, the metadata it ships
# valid, and lintian without errors.
# Usage: check_package.sh BUILD VERSION
set -eu
build="$1"
version="$2"
here=$(cd "$(dirname "$0")" && pwd)
app_id=fr.orvandine.pixalune
arch=$(dpkg --print-architecture)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb="$work/cpack/pixalune_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no pixalune_${version}_${arch}.deb; cpack made: $(ls "$work/cpack")"

# The files, and the folders that hold them, and nothing else.
{
  echo usr/bin/pixalune
  echo usr/libexec/pixalune/pixalune
  echo usr/share/applications/$app_id.desktop
  echo usr/share/metainfo/$app_id.metainfo.xml
  echo usr/share/man/man1/pixalune.1.gz
  echo usr/share/doc/pixalune/copyright
  echo usr/share/doc/pixalune/changelog.gz
  for size in 16 22 24 32 48 64 128 256; do
    echo usr/share/icons/hicolor/${size}x${size}/apps/pixalune.png
  done
} | sort >"$work/expected-files"
awk '{ p = $0; while (sub(/\/[^\/]*$/, "", p)) print p "/" }' "$work/expected-files" |
  sort -u >"$work/expected-folders"
sort "$work/expected-files" "$work/expected-folders" >"$work/expected"
dpkg-deb -c "$deb" >"$work/listing"
awk '{ sub(/^\.\//, "", $6); if ($6 != "") print $6 }' "$work/listing" | sort >"$work/listed"
diff -u "$work/expected" "$work/listed" >&2 || fail "the package's file list differs (- expected, + packaged)"
# Owned by root; the launcher and the program executable, every other file read-only for others.
awk 'function program(f) { return f == "./usr/bin/pixalune" || f == "./usr/libexec/pixalune/pixalune" }
     $2 != "root/root" { print "owner " $2 ": " $6 }
     $1 ~ /^-/ && program($6) && $1 != "-rwxr-xr-x" { print "mode " $1 ": " $6 }
     $1 ~ /^-/ && !program($6) && $1 != "-rw-r--r--" { print "mode " $1 ": " $6 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "mode " $1 ": " $6 }' "$work/listing" >"$work/bad-modes"
[ ! -s "$work/bad-modes" ] || fail "$(cat "$work/bad-modes")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = pixalune ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the build's is $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
printf '%s\n' "$(field Maintainer)" | grep -q '^[^<]* <[^@ ]*@[^> ]*>$' || fail "Maintainer '$(field Maintainer)'"
# Only the control file and the checksums: no maintainer script.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | sort | tr '\n' ' ' >"$work/control-members"
[ "$(cat "$work/control-members")" = "control md5sums " ] ||
  fail "control members: $(cat "$work/control-members")"

# Depends is computed: every shared library the program needs names the package
# that provides it, with a version where the library's symbols give one.
depends=$(field Depends)
[ -n "$depends" ] || fail "no Depends"
dpkg -x "$deb" "$work/root"
# The resident program needs every library the launcher needs, and more.
needed=$(objdump -p "$work/root/usr/libexec/pixalune/pixalune" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || fail "the packaged program needs no library?"
ldd "$work/root/usr/libexec/pixalune/pixalune" >"$work/ldd"
for soname in $needed; do
  # The library the loader picks; with merged /usr, dpkg may know it by either name.
  path=$(awk -v so="$soname" '$1 == so && $2 == "=>" { print $3 }' "$work/ldd")
  [ -n "$path" ] || fail "the loader finds no $soname"
  owner=
  for candidate in "$path" "/usr$path" "${path#/usr}"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p')
    [ -z "$owner" ] || break
  done
  [ -n "$owner" ] || fail "no installed package provides $path"
  printf '%s\n' "$depends" | tr ',' '\n' | sed 's/^ *//' | grep -q "^$owner\( \|$\)" ||
    fail "Depends lacks $owner (for $soname): $depends"
done
grep -qx 'Exec=/usr/libexec/pixalune/pixalune' "$work/root/usr/share/applications/$app_id.desktop" ||
  fail "the packaged desktop entry does not run /usr/libexec/pixalune/pixalune (KWin compares it with the program's path)"
[ "$(field Recommends)" = "qt6-translations-l10n, fonts-liberation" ] || fail "Recommends '$(field Recommends)'"
printf '%s\n' "$depends" | grep -q '(>= ' || fail "Depends carries no version from the libraries' symbols: $depends"

# The unpacked program answers without a display, and its metadata is valid.
answer=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_RUNTIME_DIR="$work" \
         "$work/root/usr/bin/pixalune" --version) || fail "the unpacked pixalune --version failed"
[ "$answer" = "pixalune $version" ] || fail "the unpacked pixalune --version says '$answer'"
sh "$here/check_metadata.sh" "$work/root/usr" "$version" >/dev/null
# Only the program reads PIXALUNE_PLATFORM: its refusal shows the packaged launcher finds it.
refusal=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work" XDG_RUNTIME_DIR="$work" PIXALUNE_PLATFORM=mir \
          "$work/root/usr/bin/pixalune" 2>&1) && fail "the unpacked pixalune started with PIXALUNE_PLATFORM=mir"
[ "$refusal" = "pixalune: unknown platform 'mir' in PIXALUNE_PLATFORM (x11 or wayland)" ] ||
  fail "the unpacked pixalune did not reach its program: '$refusal'"

command -v lintian >/dev/null 2>&1 || fail "lintian is missing (scripts/install-deps.sh installs it)"
# Root is what the tests run as; lintian only advises against it. Warnings and
# infos are shown, errors fail.
lintian --display-info --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 || true
sed -i '/^running with root privileges is not recommended!$/d' "$work/lintian"
cat "$work/lintian"
! grep -q '^E: ' "$work/lintian" || fail "lintian reports errors"
echo "package ok: $(basename "$deb"), Depends: $depends"
