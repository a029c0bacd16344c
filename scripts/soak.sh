#!/usr/bin/env bash
# The soak (tests/soak/soak.py) on a private Xvfb display: 1,000 Print Screen
# captures and 100 saves per format through the real dialog; about 10 minutes.
# Options go to the script, e.g. `scripts/soak.sh --captures 200`.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${PRESET:-default}"
export PIXALUNE_BIN="$ROOT/build/$PRESET/pixalune"
export PIXALUNE_E2E_TOOL="$ROOT/build/$PRESET/tests/e2e/pixalune_e2e_tool"
for f in "$PIXALUNE_BIN" "$PIXALUNE_E2E_TOOL"; do
  if [ ! -x "$f" ]; then
    echo "soak.sh: $f is missing; build first with 'make build'" >&2
    exit 1
  fi
done
exec /usr/bin/python3 "$ROOT/tests/soak/soak.py" --report "$ROOT/build/soak/figures.json" "$@"
