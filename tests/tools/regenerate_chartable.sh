#!/usr/bin/env bash
# Rebuilds the default glyph table from Debian's 5x8 misc-fixed font and compares it with the
# committed one.
set -euo pipefail
tvkfont=$1
committed=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
zcat /usr/share/fonts/X11/misc/5x8.pcf.gz > "$work/5x8.pcf"
pcf2bdf -o "$work/5x8.bdf" "$work/5x8.pcf"
"$tvkfont" "$work/5x8.bdf" -o "$work/chartable.tvk" 2>/dev/null
cmp "$work/chartable.tvk" "$committed"
