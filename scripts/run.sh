#!/usr/bin/env bash
# Starts Pixalune: on the current X11 display when there is one, otherwise on a
# private virtual display (Xvfb, openbox, a tray host) that is stopped again,
# with everything started on it, when Pixalune ends or on Ctrl+C.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${PRESET:-default}"
BIN="$ROOT/build/$PRESET/pixalune"

if [ ! -x "$BIN" ]; then
  echo "run.sh: $BIN is missing; build first with 'make build'" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "Starting Pixalune on display $DISPLAY (it lives in the notification area; Print Screen captures)."
  exec "$BIN"
fi

echo "No usable X11 display: starting a private virtual one."
exec /usr/bin/python3 "$ROOT/scripts/virtual_session.py" --bin "$BIN" \
  --tool "$ROOT/build/$PRESET/tests/e2e/pixalune_e2e_tool" --shots "$ROOT/build/run-screens"
