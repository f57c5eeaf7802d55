#!/bin/sh
# Whole-process timing of a print without an operator, on a generated
# 900-page CP866 text:
#   pfbk --print=all --printer=FILE BOOK.TXT
# against a C baseline that only reads the text and writes the same number of
# bytes, a line at a time (target: within 2x, under 50 MB peak memory); and
#   pfbk --print=all --printer=book.pdf BOOK.TXT
# (450 sheet sides) against the usual text-to-PDF road of enscript and ps2pdf
# when both are installed, which they need not be (target: at most 0.25 s,
# ten times faster).
#
# usage: bench/print_whole.sh [BUILD_DIR] [RUNS]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
runs=${2:-10}
pfbk=$build/pfbk
[ -x "$pfbk" ] || { echo "no $pfbk: build it first" >&2; exit 1; }

work=$(mktemp -d /tmp/pfbk-whole-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# 900 pages of 53 lines: Cyrillic words in CP866 (octal escapes), Latin
# words and tabs, CR LF line ends.
awk 'BEGIN {
    w[0] = "\217\245\347\240\342\354"; w[1] = "\342\245\252\341\342"; w[2] = "page"
    w[3] = "\252\255\250\246\252\240"; w[4] = "booklet"; w[5] = "\250"
    w[6] = "\341\342\340\240\255\250\346\240"; w[7] = "\207\240\243\256\253\256\242\256\252"
    seed = 12345
    for (i = 0; i < 900 * 53; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        n = 2 + int(seed / 65536) % 14
        line = (i % 7 == 0) ? "\t" : ""
        for (k = 0; k < n; k++) line = line w[(int(seed / (k + 1)) % 8)] ((k % 5 == 4) ? "\t" : " ")
        printf "%s\r\n", line
    }
}' > BOOK.TXT

cat > baseline.c <<'EOF'
/* Reads the text in 8192-byte blocks, then writes N bytes in lines of
   L bytes: the least any print of this text must do. */
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(int argc, char **argv) {
    char buf[8192], line[512];
    long n = atol(argv[3]), l = atol(argv[4]), sum = 0;
    int in = open(argv[1], O_RDONLY);
    ssize_t r;
    while ((r = read(in, buf, sizeof buf)) > 0) sum += buf[0];
    close(in);
    memset(line, ' ', sizeof line);
    line[0] = (char)sum;
    int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    while (n > 0) {
        long k = n < l ? n : l;
        if (write(out, line, (size_t)k) != k) return 1;
        n -= k;
    }
    return close(out) != 0;
}
EOF
cc -O2 -o baseline baseline.c

# One print to learn the stream's size and its number of writes.
"$pfbk" --print=all --printer=out.prn BOOK.TXT
bytes=$(wc -c < out.prn)
lines=$(tr -cd '\n' < out.prn | wc -c)
linelen=$((bytes / lines))

# Elapsed microseconds of one run of a command.
elapsed_us() {
    s=$(date +%s%N)
    "$@" >/dev/null
    e=$(date +%s%N)
    echo $(((e - s) / 1000))
}

best() { sort -n | head -1; }

: > pf.txt
: > base.txt
i=0
while [ "$i" -lt "$runs" ]; do
    elapsed_us "$pfbk" --print=all --printer=out.prn BOOK.TXT >> pf.txt
    elapsed_us ./baseline BOOK.TXT base.prn "$bytes" "$linelen" >> base.txt
    i=$((i + 1))
done
pf_t=$(best < pf.txt)
base_t=$(best < base.txt)
/usr/bin/time -f '%M' -o rss.txt "$pfbk" --print=all --printer=out.prn BOOK.TXT
pf_rss=$(cat rss.txt)

echo "text:      $(wc -c < BOOK.TXT) bytes, 900 pages"
echo "stream:    $bytes bytes in $lines lines"
echo "pfbk:      $pf_t us (best of $runs), peak RSS $pf_rss kB"
echo "baseline:  $base_t us (best of $runs)"
awk -v a="$pf_t" -v b="$base_t" -v m="$pf_rss" 'BEGIN {
    printf "ratio:     %.2f (target <= 2), peak %.1f MB (target < 50)\n", a / b, m / 1024
}'

: > pdf.txt
i=0
while [ "$i" -lt "$runs" ]; do
    rm -f book.pdf
    elapsed_us "$pfbk" --print=all --printer=book.pdf BOOK.TXT >> pdf.txt
    i=$((i + 1))
done
pdf_t=$(best < pdf.txt)
pages=$(pdfinfo book.pdf 2>/dev/null | awk '/^Pages:/ {print $2}')
echo "pdf:       $pdf_t us (best of $runs), ${pages:-?} pages, $(wc -c < book.pdf) bytes"

if command -v enscript >/dev/null && command -v ps2pdf >/dev/null; then
    # enscript knows KOI8-R, not CP866.
    iconv -f CP866 -t KOI8-R BOOK.TXT | tr -d '\r' > book.koi
    : > ref.txt
    i=0
    while [ "$i" -lt "$runs" ]; do
        elapsed_us sh -c 'enscript -q -2r -B -f Courier7 -X koi8 -p book.ps book.koi && ps2pdf book.ps ref.pdf' >> ref.txt
        i=$((i + 1))
    done
    ref_t=$(best < ref.txt)
    echo "enscript + ps2pdf: $ref_t us (best of $runs), $(wc -c < ref.pdf) bytes"
    awk -v a="$ref_t" -v b="$pdf_t" 'BEGIN { printf "pdf:       %.1f times faster (target >= 10)\n", a / b }'
else
    echo "enscript or ps2pdf not installed: no comparison"
fi
