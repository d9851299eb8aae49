#!/usr/bin/env bash
# The README's picture of the window's multisampling ([window] samples): the start view
# with the HUD at 1280x720, taken by duskhall_access_shots once for each count, and two
# parts of it with the HUD's edges (the battery with its count and charge, the start of
# the message line) cut out and enlarged four times, pixel for pixel, one column a count.
# From the repository root, on a display:
#   xvfb-run -a -s "-screen 0 1920x1080x24" tools/screenshots/samples.sh [FILE]
# FILE is docs/window-samples.png by default.
set -euo pipefail
shots=${ACCESS_SHOTS:-./build/tools/duskhall_access_shots}
out=${1:-docs/window-samples.png}
font=assets/gui/Roboto-Regular.ttf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

columns=()
for samples in 0 2 4 8; do
  "$shots" hud "$work/$samples.png" 1280x720 1.0 "$samples" >/dev/null
  # -sample: nearest neighbour, so that each pixel stays one square of 4x4.
  convert "$work/$samples.png" \
    \( -clone 0 -crop 160x64+0+4 +repage -sample 400% \) \
    \( -clone 0 -crop 160x40+512+112 +repage -sample 400% \) \
    -delete 0 -background black -append \
    -gravity north -background white -font "$font" -pointsize 28 -splice 0x44 \
    -annotate +0+6 "samples = $samples" "$work/column-$samples.png"
  columns+=("$work/column-$samples.png")
done
convert "${columns[@]}" -bordercolor white -border 4x0 +append +repage "$out"
echo "$out"
