#!/bin/sh
# Whole-process timing of printing a booklet into a PDF:
#   pfbk --print=all --printer=book.pdf BOOK.TXT
# on a generated 900-page CP866 text (450 sheet sides), against the usual
# text-to-PDF road of enscript (two pages per landscape sheet) and ps2pdf,
# when both are installed (they are not dependencies of the project).
#
# usage: bench/pdf_whole.sh [BUILD_DIR] [RUNS]
# Target: at most 0.25 s, ten times faster than enscript + ps2pdf.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
pfbk=$build/pfbk
[ -x "$pfbk" ] || { echo "no $pfbk: build it first" >&2; exit 1; }

work=$(mktemp -d /tmp/pfbk-pdf-whole-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# 900 pages of 53 lines of Cyrillic words (CP866, octal escapes) of 40 to
# 100 columns, a form feed after each page, CR LF line ends.
awk 'BEGIN {
    seed = 866
    for (p = 0; p < 900; p++) {
        for (i = 0; i < 53; i++) {
            seed = (seed * 1103515245 + 12345) % 2147483648
            width = 40 + int(seed / 65536) % 61
            line = ""
            while (length(line) < width) {
                seed = (seed * 1103515245 + 12345) % 2147483648
                n = 2 + int(seed / 65536) % 8
                for (k = 0; k < n; k++) {
                    seed = (seed * 1103515245 + 12345) % 2147483648
                    c = int(seed / 65536) % 32
                    line = line sprintf("%c", c < 16 ? 160 + c : 224 + c - 16)
                }
                line = line " "
            }
            printf "%s\r\n", substr(line, 1, width)
        }
        printf "\f\r\n"
    }
}' > BOOK.TXT

now_us() { echo $(($(date +%s%N) / 1000)); }
best() { sort -n | head -1; }

: > pdf.txt
for _ in $(seq "$runs"); do
    rm -f book.pdf
    s=$(now_us)
    "$pfbk" --print=all --printer=book.pdf BOOK.TXT
    e=$(now_us)
    echo $((e - s)) >> pdf.txt
done
pdf_us=$(best < pdf.txt)
pages=$(pdfinfo book.pdf 2>/dev/null | awk '/^Pages:/ {print $2}')
size=$(wc -c < book.pdf)
printf 'pfbk into a PDF:    %6d ms  (%s pages, %d bytes)\n' $((pdf_us / 1000)) "${pages:-?}" "$size"

if command -v enscript >/dev/null && command -v ps2pdf >/dev/null; then
    # enscript knows KOI8-R, not CP866.
    iconv -f CP866 -t KOI8-R BOOK.TXT | tr -d '\r' > book.koi
    : > ref.txt
    for _ in $(seq "$runs"); do
        s=$(now_us)
        enscript -q -2r -B -f Courier7 -X koi8 -p book.ps book.koi
        ps2pdf book.ps ref.pdf
        e=$(now_us)
        echo $((e - s)) >> ref.txt
    done
    ref_us=$(best < ref.txt)
    printf 'enscript + ps2pdf:  %6d ms  (%d bytes)\n' $((ref_us / 1000)) "$(wc -c < ref.pdf)"
    awk -v a="$ref_us" -v b="$pdf_us" 'BEGIN { printf "pfbk is %.1f times faster\n", a / b }'
else
    echo "enscript or ps2pdf not installed: no comparison"
fi
