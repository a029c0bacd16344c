#!/usr/bin/env bash
# Runs a Windows program under Wine (64-bit only; the machine has no i386 libraries),
# in $WINEPREFIX: the Windows build's one prefix, made on first use. The prefix's
# wineserver and services are started once, kept up between programs (each later
# start is then quick), and stopped with `wine-run.sh --stop-server`;
# scripts/windows-tests.sh makes the prefix afresh for each run and stops its server
# at the end.
set -euo pipefail

WINE=${PIXALUNE_WINE:-/usr/lib/wine/wine64}
WINESERVER=${PIXALUNE_WINESERVER:-/usr/lib/wine/wineserver}
: "${WINEPREFIX:?WINEPREFIX names the prefix to run in}"
export WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# The programs need neither Mono nor Gecko: no offer to install them.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

# The PID of this prefix's wineserver: the one whose working folder is named after
# the prefix's device and inode, as Wine names it.
server_pid() {
  [ -d "$WINEPREFIX" ] || return 1
  local wanted exe pid
  wanted=$(stat -c '%d %i' "$WINEPREFIX" | { read -r dev ino; printf 'server-%x-%x' "$dev" "$ino"; })
  for exe in $(find /proc -maxdepth 2 -name exe -lname '*/wineserver*' 2>/dev/null); do
    pid=$(basename "$(dirname "$exe")")
    if [ "$(basename "$(readlink "/proc/$pid/cwd" 2>/dev/null)")" = "$wanted" ]; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

if [ "${1:-}" = "--stop-server" ]; then
  if pid=$(server_pid); then
    # The server ends the prefix's own processes (its services, any program left),
    # then itself.
    "$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || exit 0
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    echo "wine-run: the wineserver $pid of $WINEPREFIX had to be stopped by its PID" >&2
    exit 1
  fi
  exit 0
fi

if ! server_pid >/dev/null; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if ! server_pid >/dev/null; then
      # The prefix's services start here, away from the caller's output: a service
      # that kept a test's output open would keep its reader waiting.
      "$WINE" wineboot --init </dev/null >/dev/null 2>&1 9>&-
      "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&- || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec "$WINE" "$@"
