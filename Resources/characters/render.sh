#!/usr/bin/env bash
# Renders the layered character sources to the PNG images the program loads:
# <name>-idle.png (eyes open) and <name>-eyes-closed.png (eyes closed), at
# twice the 246-point box. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
size=492
for source in "$here"/sources/*.svg; do
  name="$(basename "$source" .svg)"
  tmp="$(mktemp -d)"
  sed 's/<g id="eyes-closed">/<g id="eyes-closed" display="none">/' "$source" >"$tmp/open.svg"
  sed 's/<g id="eyes-open">/<g id="eyes-open" display="none">/' "$source" >"$tmp/closed.svg"
  rsvg-convert -w $size -h $size "$tmp/open.svg" -o "$here/$name-idle.png"
  rsvg-convert -w $size -h $size "$tmp/closed.svg" -o "$here/$name-eyes-closed.png"
  rm -rf "$tmp"
done
