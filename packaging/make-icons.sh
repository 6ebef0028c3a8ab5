#!/usr/bin/env bash
# Draws the program's icon with ImageMagick: a list of members on a dark tile
# with a gold points coin. Writes updater.png (256x256, also the window's icon),
# updater-48.png and updater.ico (Windows, 16 to 256 pixels) beside this script;
# they are committed, so this runs only when the design changes.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
convert -size 256x256 xc:none \
  -fill '#24325c' -draw 'roundrectangle 8,8 247,247 40,40' \
  -fill none -stroke '#3d5291' -strokewidth 6 -draw 'roundrectangle 11,11 244,244 37,37' -stroke none \
  -fill '#e8ecf6' \
  -draw 'roundrectangle 44,56 92,76 8,8'   -draw 'roundrectangle 104,56 212,76 8,8' \
  -draw 'roundrectangle 44,100 92,120 8,8' -draw 'roundrectangle 104,100 180,120 8,8' \
  -draw 'roundrectangle 44,144 92,164 8,8' -draw 'roundrectangle 104,144 150,164 8,8' \
  -fill '#b8860b' -draw 'circle 176,184 176,240' \
  -fill '#f2c230' -draw 'circle 176,184 176,234' \
  -fill none -stroke '#b8860b' -strokewidth 6 -draw 'circle 176,184 176,220' \
  -stroke none -fill '#b8860b' -draw 'polygon 176,158 196,184 176,210 156,184' \
  -depth 8 -strip "$here/updater.png"
convert "$here/updater.png" -resize 48x48 -depth 8 -strip "$here/updater-48.png"
convert "$here/updater.png" -define icon:auto-resize=256,48,32,16 "$here/updater.ico"
