#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the PNG icons from the drawings; run it again after changing an .xpm or .svg.
# The PNGs are committed, so that a build needs no image tools.
set -eu
cd "$(dirname "$0")"
../scripts/setup icons

# The hicolor theme: 32 px is the drawn picture itself and 16 px its box-filtered reduction;
# the larger sizes are rendered from icon.svg, the same picture drawn to scale.
id=io.github.trawlix.Trawlix
for size in 16 32 64 128 256; do
  out="hicolor/${size}x${size}/apps/$id.png"
  mkdir -p "$(dirname "$out")"
  case "$size" in
    16) convert icon.xpm -filter Box -resize 16x16 -strip "PNG32:$out" ;;
    32) convert icon.xpm -strip "PNG32:$out" ;;
    *) rsvg-convert -w "$size" -h "$size" icon.svg | convert - -strip "PNG32:$out" ;;
  esac
done

# The window's small pictures at 16 px and, for a scale factor of 2, 32 px (name@2x.png, which
# QIcon picks up by itself). The edit button keeps its drawn 16 px picture.
convert icons/edit.xpm -strip PNG32:icons/edit.png
for name in edit drive folder folder-open; do
  [ "$name" = edit ] || rsvg-convert -w 16 -h 16 "icons/$name.svg" | convert - -strip "PNG32:icons/$name.png"
  rsvg-convert -w 32 -h 32 "icons/$name.svg" | convert - -strip "PNG32:icons/$name@2x.png"
done
