#!/usr/bin/env bash
# Until the simulator and the clock exist, the main job shows the default glyph table.
set -euo pipefail
BUILD_DIR=$1
ROOT=$(cd "$(dirname "$0")/.." && pwd)
exec "$BUILD_DIR/tools/tvkfont" --preview "$ROOT/fonts/chartable.tvk"
