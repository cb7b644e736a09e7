#!/usr/bin/env bash
# Renders the program's icon (resources/icons/pulsim.svg) into the hicolor
# sizes kept beside it, after a change to the drawing. The PNGs are committed,
# so the build itself needs no renderer. Needs Debian's librsvg2-bin.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
command -v rsvg-convert >/dev/null || { echo "instale o rsvg-convert: apt-get install librsvg2-bin" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256; do
    folder="$root/resources/icons/hicolor/${size}x${size}/apps"
    mkdir -p "$folder"
    rsvg-convert -w "$size" -h "$size" "$root/resources/icons/pulsim.svg" -o "$folder/pulsim.png"
    echo "$folder/pulsim.png"
done
