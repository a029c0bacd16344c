#!/usr/bin/env bash
# Builds the C libraries of the Windows build with mingw-w64: libjpeg-turbo for the
# program, libpng and giflib for its tests (they decode what the writers make).
# Debian has no mingw package of them, so each is built from Debian's own source
# package, of the version the Linux build uses, once per machine: it is kept under
# $PIXALUNE_MINGW_CACHE (/var/cache/pixalune/mingw) as <name>-<version>, and <name>
# points at the one in use. When every library is there, this only checks and returns.
# The sources come through a private apt configuration (its own source entries, lists
# and cache, under the same folder): the system's package sources stay untouched.
set -euo pipefail

CACHE=${PIXALUNE_MINGW_CACHE:-/var/cache/pixalune/mingw}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
HOST=x86_64-w64-mingw32

# name in the cache, Debian source package, the Linux build's binary package of it
LIBRARIES=(
  "libjpeg-turbo libjpeg-turbo libjpeg62-turbo-dev"
  "libpng libpng1.6 libpng-dev"
  "giflib giflib libgif-dev"
)

linux_version() { dpkg-query -W -f='${source:Version}' "$1"; }

# Version as a folder name: no epoch.
folder_version() { echo "${1#*:}"; }

# Built for the Linux build's version, or for the one built in its place (recorded
# beside it) when that version could not be downloaded.
built_folder() {
  local name=$1 wanted
  wanted=$(folder_version "$2")
  if [ -f "$CACHE/$name-$wanted.instead" ]; then
    echo "$CACHE/$(cat "$CACHE/$name-$wanted.instead")"
  else
    echo "$CACHE/$name-$wanted"
  fi
}

all_present() {
  local entry name source binary folder
  for entry in "${LIBRARIES[@]}"; do
    read -r name source binary <<<"$entry"
    folder=$(built_folder "$name" "$(linux_version "$binary")")
    [ -f "$folder/.complete" ] || return 1
    [ "$(readlink "$CACHE/$name" 2>/dev/null)" = "$(basename "$folder")" ] || return 1
  done
}

# ---- the private apt configuration ------------------------------------------------

APT_DIR=$CACHE/apt

# The system's Debian entries, as source entries.
write_source_entries() {
  mkdir -p "$APT_DIR/sources"
  : >"$APT_DIR/sources/debian-src.list"
  if [ -f /etc/apt/sources.list ]; then
    sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*debian.*\)$/deb-src \1/p' /etc/apt/sources.list \
      >>"$APT_DIR/sources/debian-src.list"
  fi
  : >"$APT_DIR/sources/debian-src.sources"
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    # One stanza per paragraph; only Debian's own archives.
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      "$file" >>"$APT_DIR/sources/debian-src.sources"
  done
}

private_apt() {
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  write_source_entries
  cat >"$APT_DIR/apt.conf" <<CONF
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$APT_DIR/sources";
Dir::State::Lists "$APT_DIR/lists";
Dir::Cache "$APT_DIR/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
CONF
  export APT_CONFIG=$APT_DIR/apt.conf
  apt-get update -qq
}

# Unpacks the source package into the current folder: the wanted version when it can
# still be had, else the newest the archive serves (a security update may be listed
# before its files reach the mirror). Names the version it unpacked.
fetch_source() {
  local source=$1 wanted=$2 version
  for version in "$wanted" $(apt-cache showsrc --only-source "$source" | sed -n 's/^Version: //p' | sort -rV); do
    if apt-get source -qq --only-source "$source=$version" >/dev/null 2>&1; then
      [ "$version" = "$wanted" ] ||
        echo "mingw-deps: $source $wanted cannot be downloaded; building $version instead" >&2
      echo "$version"
      return
    fi
    rm -rf ./*
  done
  echo "mingw-deps: no version of $source can be downloaded" >&2
  return 1
}

# ---- the builds ------------------------------------------------------------------

cmake_build() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-}" "$@" >/dev/null
}

build_libjpeg_turbo() {
  local src=$1 prefix=$2
  cmake_build "$src" build -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DCMAKE_INSTALL_PREFIX="$prefix"
  nice cmake --build build >/dev/null
  cmake --install build >/dev/null
}

build_libpng() {
  local src=$1 prefix=$2
  cmake_build "$src" build -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF
  nice cmake --build build --target png_static >/dev/null
  mkdir -p "$prefix/include" "$prefix/lib"
  cp "$src/png.h" "$src/pngconf.h" build/pnglibconf.h "$prefix/include/"
  cp "$(ls build/libpng*.a | head -n1)" "$prefix/lib/libpng16.a"
}

build_giflib() {
  local src=$1 prefix=$2
  mkdir -p build "$prefix/include" "$prefix/lib"
  local file
  for file in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray; do
    nice $HOST-gcc-posix -O2 -c "$src/$file.c" -o "build/$file.o"
  done
  $HOST-ar rcs "$prefix/lib/libgif.a" build/*.o
  cp "$src/gif_lib.h" "$prefix/include/"
}

build_one() {
  local name=$1 source=$2 binary=$3
  local wanted done work
  wanted=$(linux_version "$binary")
  done=$(built_folder "$name" "$wanted")
  if [ -f "$done/.complete" ]; then
    ln -sfn "$(basename "$done")" "$CACHE/$name"
    return
  fi
  work=$(mktemp -d "$CACHE/build.XXXXXX")
  (
    cd "$work"
    version=$(fetch_source "$source" "$wanted")
    folder=$CACHE/$name-$(folder_version "$version")
    echo "mingw-deps: building $source $version for Windows"
    src=$(find . -mindepth 1 -maxdepth 1 -type d | head -n1)
    rm -rf "$folder.partial"
    "build_${name//-/_}" "$(cd "$src" && pwd)" "$folder.partial"
    touch "$folder.partial/.complete"
    rm -rf "$folder"
    mv "$folder.partial" "$folder"
    if [ "$version" != "$wanted" ]; then
      basename "$folder" >"$CACHE/$name-$(folder_version "$wanted").instead"
    fi
    ln -sfn "$(basename "$folder")" "$CACHE/$name"
  ) || {
    rm -rf "$work"
    return 1
  }
  rm -rf "$work"
}

if all_present; then exit 0; fi
# The cache is the machine's: a user who cannot write it builds it as root.
if ! { mkdir -p "$CACHE" && [ -w "$CACHE" ]; } 2>/dev/null && [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=PIXALUNE_MINGW_CACHE "$0" "$@"
fi
exec 9>"$CACHE/.lock"
flock 9
if all_present; then exit 0; fi
private_apt
for entry in "${LIBRARIES[@]}"; do
  read -r name source binary <<<"$entry"
  build_one "$name" "$source" "$binary"
done
