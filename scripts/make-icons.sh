#!/usr/bin/env bash
# Regenerates resources/icons/pixalune-<size>.png from the icon the program draws.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmake --build --preset default --target pixalune_make_icons
QT_QPA_PLATFORM=offscreen "$ROOT/build/default/pixalune_make_icons" "$ROOT/resources/icons"
