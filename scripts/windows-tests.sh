#!/usr/bin/env bash
# The Windows tier of `make test`: the tests of the Windows build under Wine, all in
# one prefix made for this run, with one wineserver kept up for the whole tier and
# stopped at its end.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
export WINEPREFIX=$ROOT/build/windows/wine

# The desktop tests' prefix, on their private X display, is made by the first of them.
DESKTOP_PREFIX=$ROOT/build/windows/wine-desktop
"$ROOT/scripts/wine-run.sh" --stop-server
WINEPREFIX=$DESKTOP_PREFIX "$ROOT/scripts/wine-run.sh" --stop-server
rm -rf "$WINEPREFIX" "$DESKTOP_PREFIX"
trap '"$ROOT/scripts/wine-run.sh" --stop-server' EXIT
start=$(date +%s)
"$ROOT/scripts/wine-run.sh" cmd /c exit 0
echo "Wine prefix made in $(($(date +%s) - start)) s"
cd "$ROOT"
ctest --preset windows "$@"
