#!/usr/bin/env bash
# Regenerates the program's pictures from their sources in resources/src/
# and resources/icons/*.svg.  The generated files are committed, so a normal
# build needs none of the tools below; only run this after editing a source.
#
# Needs (Debian): librsvg2-bin (rsvg-convert), imagemagick (convert, identify),
# libjpeg-turbo-progs (cjpeg), python3, and the URW base fonts (fonts-urw-base35)
# for the banner's word mark.  These are deliberately not in scripts/deps.sh.
#
#   chassis.jpg   colour baseline JPEG, 380 x 507, top view under the tooth-count boxes
#   about.jpg     greyscale baseline JPEG (one component), 350 x 260
#   banner.gif    one-frame GIF, 296 x 69, transparent lower-left third
#   icons/veltrane-<size>.png   RGBA spanner at 128 96 80 72 64 48 32 24 16
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
src=$here/src
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in rsvg-convert convert identify cjpeg python3; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done

# Chassis: full-resolution chroma keeps the thin belts and rims clean.
rsvg-convert "$src/chassis.svg" -o "$work/chassis.png"
convert "$work/chassis.png" -background white -alpha remove -alpha off "$work/chassis.ppm"
cjpeg -quality 92 -sample 1x1 -baseline -optimize -outfile "$here/chassis.jpg" "$work/chassis.ppm"

# About: the perspective drawing is generated, then saved with one grey component.
python3 "$src/about-view.py" > "$src/about.svg"
rsvg-convert "$src/about.svg" -o "$work/about.png"
convert "$work/about.png" -background white -alpha remove -alpha off -colorspace Gray "$work/about.pgm"
cjpeg -grayscale -quality 90 -baseline -optimize -outfile "$here/about.jpg" "$work/about.pgm"

# Banner: edge pixels are blended onto the usual button-face grey, then every
# pixel that is not almost fully transparent is made opaque, since a GIF has
# one transparent colour and no partial alpha.
rsvg-convert "$src/banner.svg" -o "$work/banner.png"
convert "$work/banner.png" -alpha extract -threshold 5% "$work/banner-mask.png"
convert "$work/banner.png" -background '#f0f0f0' -alpha remove -alpha off "$work/banner-flat.png"
convert "$work/banner-flat.png" "$work/banner-mask.png" -alpha off -compose CopyOpacity -composite \
    +dither -colors 255 "$here/banner.gif"

# Icons: the small sizes come from the simplified drawing.
for size in 128 96 80 72 64 48 32; do
    rsvg-convert -w "$size" -h "$size" "$here/icons/veltrane.svg" -o "$work/icon.png"
    convert "$work/icon.png" -strip "PNG32:$here/icons/veltrane-$size.png"
done
for size in 24 16; do
    rsvg-convert -w "$size" -h "$size" "$here/icons/veltrane-small.svg" -o "$work/icon.png"
    convert "$work/icon.png" -strip "PNG32:$here/icons/veltrane-$size.png"
done

identify "$here/chassis.jpg" "$here/about.jpg" "$here/banner.gif" "$here"/icons/veltrane-*.png
