#!/bin/sh
# Makes the hicolor theme's PNG icons from icon.xpm; run it again after changing the picture.
# Sizes other than the drawn 32 are plain pixel scalings, so the picture stays crisp.
set -eu
cd "$(dirname "$0")"
id=io.github.trawlix.Trawlix
for size in 16 32 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  if [ "$size" -lt 32 ]; then filter=Box; else filter=Point; fi
  convert icon.xpm -filter "$filter" -resize "${size}x${size}" -strip \
    "PNG32:hicolor/${size}x${size}/apps/$id.png"
done
