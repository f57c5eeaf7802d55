#!/usr/bin/env bash
# Draws the README's picture of a spread: the sample text printed into a PDF
# by the program as it is built, and one sheet side of it (two facing pages
# as they lie on the sheet) rendered to docs/spread.png.
#   scripts/spread_picture.sh [BUILD_DIR] [SIDE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
side=${2:-4}
for tool in pdftoppm; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (poppler-utils)" >&2; exit 1; }
done
[ -x "$build/pfbk" ] || { echo "no program in $build: build it first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Five pages: the last side holds pages 4 and 5, a spread.
cp samples/SAMPLE.TXT "$work/"
# A fixed date, so that the picture is made again the same.
(cd "$work" && SOURCE_DATE_EPOCH=1798934400 PAPERSIZE=a4 "$OLDPWD/$build/pfbk" \
   --marks --print=all --printer=spread.pdf SAMPLE.TXT </dev/null >/dev/null 2>&1)
pdftoppm -f "$side" -l "$side" -r 60 -png -singlefile "$work/spread.pdf" "$work/spread"
mv "$work/spread.png" docs/spread.png
echo "docs/spread.png: side $side of the sample text"
