#!/usr/bin/env bash
# Redraws the hicolor PNG icons from korrinmusic.svg; run by hand after changing the SVG
# (needs rsvg-convert from librsvg2-bin) and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")"
for size in 48 256; do
    rsvg-convert --width "$size" --height "$size" korrinmusic.svg -o "korrinmusic-$size.png"
done
