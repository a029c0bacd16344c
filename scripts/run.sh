#!/usr/bin/env bash
# Starts Pixalune on the current X11 display when there is one. Without a display
# it runs the demonstration (scripts/demo.py): a private virtual display, a capture
# saved in every format into demo/, everything stopped again at the end.
# `run.sh --interactive` without a display keeps Pixalune running on the private
# display instead (scripts/virtual_session.py) until Ctrl+C.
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

TOOL="$ROOT/build/$PRESET/tests/e2e/pixalune_e2e_tool"
if [ ! -x "$TOOL" ]; then
  echo "run.sh: $TOOL is missing; build first with 'make build'" >&2
  exit 1
fi

echo "No usable X11 display: starting a private virtual one."
if [ "${1:-}" = "--interactive" ]; then
  exec /usr/bin/python3 "$ROOT/scripts/virtual_session.py" --bin "$BIN" \
    --tool "$TOOL" --shots "$ROOT/build/run-screens"
fi
export PIXALUNE_BIN="$BIN" PIXALUNE_E2E_TOOL="$TOOL"
exec /usr/bin/python3 "$ROOT/scripts/demo.py" --out "$ROOT/demo"
