#!/bin/sh
# Draws the picture the video area shows for a radio channel (a radio set
# with sound waves on a dark blue ground) into
# boxwindow/window/pictures/radio.png. Needs ImageMagick; run it again
# after a change and commit the picture with the script.
set -e
cd "$(dirname "$0")/.."
out=boxwindow/window/pictures/radio.png
convert -size 640x360 radial-gradient:'#1d3f7a-#050a18' \
  -stroke '#c8d6f0' -strokewidth 6 -fill none \
  -draw "line 250,118 196,62" \
  -fill '#2a4f8f' -draw "roundrectangle 200,118 440,268 18,18" \
  -fill '#0d1f40' -strokewidth 4 -draw "circle 270,193 270,243" \
  -fill '#c8d6f0' -stroke none -draw "circle 270,193 270,203" \
  -fill '#0d1f40' -stroke '#c8d6f0' -strokewidth 4 -draw "roundrectangle 340,150 416,186 6,6" \
  -stroke '#f0b040' -strokewidth 3 -draw "line 372,154 372,182" \
  -fill '#c8d6f0' -stroke none -draw "circle 360,226 360,236" -draw "circle 400,226 400,236" \
  -fill none -stroke '#8fb0e8' -strokewidth 5 \
  -draw "ellipse 440,193 36,56 -50,50" -draw "ellipse 440,193 72,92 -45,45" \
  -draw "ellipse 200,193 36,56 130,230" -draw "ellipse 200,193 72,92 135,225" \
  -colors 96 -strip -define png:compression-level=9 "$out"
echo "$out"
