#!/usr/bin/env bash
# Builds Pixalune and runs its default suite on Debian 13 (trixie): in a root made
# with debootstrap from this machine's own Debian archive, kept under
# /var/cache/pixalune/debian13 and reused while it is up to date, with the project's
# own set-up script run inside it as a new user would. No sanitizers, no benchmarks.
#   scripts/test-debian13.sh
# Environment: PIXALUNE_CACHE (default /var/cache/pixalune), DEBIAN13_MIRROR (default:
# the first Debian archive in /etc/apt/sources.list*).
set -euo pipefail

suite=trixie
here=$(cd "$(dirname "$0")/.." && pwd)
cache="${PIXALUNE_CACHE:-/var/cache/pixalune}/debian13"
root="$cache/root"
stamp="$cache/stamp"
ccache="$cache/ccache"

fail() { echo "debian13: $*" >&2; exit 1; }
say() { echo "debian13: $*"; }

[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot and mounts)"

# Everything below runs in a mount namespace of its own: the mounts made for the
# root vanish with it even if this script is killed, and the host never sees them.
if [ -z "${PIXALUNE_DEBIAN13_NAMESPACE:-}" ]; then
  PIXALUNE_DEBIAN13_NAMESPACE=1 exec unshare --mount --propagation private "$0" "$@"
fi

# One run at a time: two would rebuild the same root and build folder under each other.
mkdir -p "$cache"
exec 9>"$cache/lock"
if ! flock -n 9; then
  say "waiting for another run of this tier to end"
  flock 9
fi

# The archive this machine installs Debian from, in either sources format.
host_mirror() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in
      *.sources) awk 'tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }' "$f" ;;
      *) awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/ && $i !~ /=/) { print $i; break } }' "$f" ;;
    esac
  done | grep -E '/debian/?$' | head -n 1
}

mirror="${DEBIAN13_MIRROR:-$(host_mirror)}"
[ -n "$mirror" ] || fail "no Debian archive found in /etc/apt/sources.list*; set DEBIAN13_MIRROR"
mirror="${mirror%/}"

# The suite's signed index: when it is unchanged since the root was last brought up to
# date, the root is used as it is.
release_digest() {
  curl -fsS --max-time 60 "$mirror/dists/$suite/InRelease" | sha256sum | cut -d' ' -f1
}

mounted=()
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -R "${mounted[$i]}" 2>/dev/null || umount -l "${mounted[$i]}" || true
  done
  mounted=()
}
trap unmount_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_system() {
  mkdir -p "$root/proc" "$root/sys" "$root/dev"
  mount -t proc proc "$root/proc" && mounted+=("$root/proc")
  mount --rbind /sys "$root/sys" && mounted+=("$root/sys")
  mount --rbind /dev "$root/dev" && mounted+=("$root/dev")
  # The compiler cache lives beside the root, not in it: a remade root keeps it.
  mkdir -p "$ccache" "$root/var/cache/ccache"
  mount --bind "$ccache" "$root/var/cache/ccache" && mounted+=("$root/var/cache/ccache")
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

in_root() {
  chroot "$root" 9>&- /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive "$@"
}

make_root() {
  say "making a $suite root from $mirror"
  rm -rf "$cache/root.new"
  mkdir -p "$cache"
  debootstrap --variant=minbase "$suite" "$cache/root.new" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -n 20 "$cache/debootstrap.log" >&2; fail "debootstrap failed (log: $cache/debootstrap.log)"; }
  rm -rf "$root" "$stamp"
  mv "$cache/root.new" "$root"
}

digest=$(release_digest) || fail "cannot read $mirror/dists/$suite/InRelease"
wanted="$mirror $suite $digest"
if [ ! -x "$root/usr/bin/apt-get" ] || [ "$(head -n 1 "$stamp" 2>/dev/null | cut -d' ' -f1-2)" != "$mirror $suite" ]; then
  make_root
fi
mount_system
if [ "$(cat "$stamp" 2>/dev/null)" != "$wanted" ]; then
  say "bringing the root up to date"
  in_root apt-get update -qq
  in_root apt-get -y -qq dist-upgrade >/dev/null
  in_root apt-get -y -qq install --no-install-recommends ca-certificates curl ccache >/dev/null
  echo "$wanted" >"$stamp"
fi

# The tree as it is now, without its builds. Files are compared by content, and only
# those that differ are written (with a new time): a fresh clone, whose files are all
# new, leaves the root's own build folder with nothing to rebuild but what changed.
src="$root/work/pixalune"
mkdir -p "$src"
rsync -rlpc --delete --exclude=/build --exclude=/.git "$here/" "$src/"

say "set-up script, build and default suite in the root"
in_root CCACHE_DIR=/var/cache/ccache CCACHE_BASEDIR=/work/pixalune CCACHE_MAXSIZE=2G \
  CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache \
  bash -euo pipefail -c '
    cd /work/pixalune
    ./scripts/install-deps.sh
    echo "debian13: $(. /etc/os-release && echo "$PRETTY_NAME"), $(g++ --version | head -n 1), Qt $(qtpaths6 --qt-version 2>/dev/null || echo ?)"
    cmake --preset default -DPIXALUNE_BUILD_BENCH=OFF >/dev/null
    log=build/default/debian13-build.log
    if ! nice cmake --build --preset default >"$log" 2>&1; then
      tail -n 60 "$log" >&2; echo "debian13: the build failed" >&2; exit 1
    fi
    if grep -q "warning:" "$log"; then
      grep -B2 -A6 "warning:" "$log" >&2; echo "debian13: the build has warnings" >&2; exit 1
    fi
    nice ctest --preset default
  '
say "ok in ${SECONDS} s"
