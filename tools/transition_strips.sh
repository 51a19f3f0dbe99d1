#!/usr/bin/env bash
# Draws the frames of a few transitions coming in, one frame under another as the console's board
# shows them, into PNG strips for the documentation.
#
#   tools/transition_strips.sh [BUILD_DIR] [OUTPUT_DIR]     (defaults: build, docs/screenshots)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD_DIR=$(cd "${1:-$ROOT/build}" && pwd)
OUT_DIR=${2:-$ROOT/docs/screenshots}
mkdir -p "$OUT_DIR"
work=$(mktemp -d /tmp/tvkXXXX)
trap 'rm -rf "$work"' EXIT

# "Скидки 50%" is 60 columns of the glyph table: 8 frames coming in, then the text standing.
for name in wipe-cursor open-cursor scroll-down-right slice mesh dissolve random blinds fade; do
    cat > "$work/show.json" <<JSON
{"font": "$ROOT/fonts/chartable.tvk", "items": [
  {"text": "Скидки 50%", "in": "$name", "in-seconds": 1, "seconds": 0.125}
]}
JSON
    "$BUILD_DIR/tools/frame_strip" "$work/show.json" "$OUT_DIR/transition-$name.png" \
        --count 9 --columns 0:60
done
