#!/bin/sh
# Whole-process timing of printing a generated 900-page CP866 text, every
# command run in turn in each round (bench/run_times.c), so that the ratios
# come from one run side by side:
#
#   file   pfbk --print=all --printer=FILE BOOK.TXT, against a bare C program
#          that does the same job the way C would (bench/print_baseline.c:
#          read, paginate, impose, buffered writes) and whose stream must be
#          byte for byte the program's (target: at most 1.5 times the C
#          program, under 16 MB peak memory);
#   pdf    pfbk --print=all --printer=BOOK.pdf BOOK.TXT (target: at most 3
#          times the C program);
#   load   the text loaded (and one page printed) from a directory that holds
#          10,000 other files, against the same from an empty one (target:
#          at most 1.2 times);
#   utf-8  the same text in UTF-8 against the CP866 load, when the program
#          reads other encodings (it has --encoding);
#   before with PFBK_BEFORE naming the pfbk of an earlier build, its PDF of
#          the same text against this one's, in the same rounds.
#
# usage: [PFBK_BEFORE=OLD_PFBK] bench/print_whole.sh [BUILD_DIR] [ROUNDS]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-15}
pfbk=$build/pfbk
[ -x "$pfbk" ] || { echo "no $pfbk: build it first" >&2; exit 1; }
before=${PFBK_BEFORE:-}
[ -z "$before" ] || [ -x "$before" ] || { echo "no $before" >&2; exit 1; }

work=$(mktemp -d /tmp/pfbk-whole-XXXXXX)
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

cc -O2 -o baseline "$here/bench/print_baseline.c"
cc -O2 -o run_times "$here/bench/run_times.c"

# 900 pages of 53 lines: Cyrillic words in CP866 (octal escapes), Latin
# words and tabs, CR LF line ends. A line ends before its tabs reach past
# 100 columns: the program would wrap it onto a line of its own where the C
# program cuts it, and the text would no longer be 900 pages.
mkdir empty big
awk 'BEGIN {
    w[0] = "\217\245\347\240\342\354"; w[1] = "\342\245\252\341\342"; w[2] = "page"
    w[3] = "\252\255\250\246\252\240"; w[4] = "booklet"; w[5] = "\250"
    w[6] = "\341\342\340\240\255\250\346\240"; w[7] = "\207\240\243\256\253\256\242\256\252"
    wl[0] = 6; wl[1] = 5; wl[2] = 4; wl[3] = 6; wl[4] = 7; wl[5] = 1; wl[6] = 8; wl[7] = 9
    seed = 12345
    for (i = 0; i < 900 * 53; i++) {
        seed = (seed * 1103515245 + 12345) % 2147483648
        n = 2 + int(seed / 65536) % 14
        line = (i % 7 == 0) ? "\t" : ""
        col = (i % 7 == 0) ? 8 : 0
        for (k = 0; k < n; k++) {
            j = int(seed / (k + 1)) % 8
            tab = k % 5 == 4
            end = col + wl[j]
            end = tab ? (int(end / 8) + 1) * 8 : end + 1
            if (end > 100) break
            line = line w[j] (tab ? "\t" : " ")
            col = end
        }
        printf "%s\r\n", line
    }
}' > empty/BOOK.TXT
cp empty/BOOK.TXT BOOK.TXT
cp empty/BOOK.TXT big/BOOK.TXT
# Long names, so that the directory's short names would all be aliases.
(cd big && awk 'BEGIN { for (i = 0; i < 10000; i++) printf "another long file name %05d.txt\n", i }' |
    xargs touch)

# The C program must do the same job: the same bytes.
"$pfbk" --print=all --printer=out.prn BOOK.TXT
./baseline BOOK.TXT base.prn
cmp -s out.prn base.prn || { echo "the C baseline's stream differs from pfbk's" >&2; exit 1; }

utf8=no
if "$pfbk" --help 2>/dev/null | grep -q -- '--encoding'; then
    utf8=yes
    mkdir utf8
    iconv -f CP866 -t UTF-8 BOOK.TXT > utf8/BOOK.TXT
fi

{
    echo "$pfbk --print=all --printer=$work/out.prn $work/BOOK.TXT"
    echo "./baseline $work/BOOK.TXT $work/base.prn"
    echo "$pfbk --print=all --printer=$work/book.pdf $work/BOOK.TXT"
    [ -z "$before" ] || echo "$before --print=all --printer=$work/before.pdf $work/BOOK.TXT"
} > whole.cmd
# The loads run in their own directories and name the text there, as a user
# would; each prints one page. The UTF-8 one's note on standard error would
# only fill the report.
cat > load.sh <<EOF
#!/bin/sh
cd "\$1" && exec "$pfbk" --print=1 --printer=one.prn BOOK.TXT 2>/dev/null
EOF
chmod +x load.sh
{
    echo "$work/load.sh $work/empty"
    echo "$work/load.sh $work/big"
    [ "$utf8" = no ] || echo "$work/load.sh $work/utf8"
} > load.cmd

# The PDF says where it went on standard error, each round.
./run_times "$rounds" whole.cmd > whole.txt 2> /dev/null
./run_times "$rounds" load.cmd > load.txt

line() { sed -n "$1p" "$2" | cut -d" " -f1-3; } # best, median, peak (not the ratio)
set -- $(line 1 whole.txt) $(line 2 whole.txt) $(line 3 whole.txt)
pf=$1 pf_med=$2 pf_rss=$3 base=$4 base_med=$5 pdf=$7 pdf_med=$8 pdf_rss=$9
set -- $(line 1 load.txt) $(line 2 load.txt)
empty=$1 big=$4
pages=$(pdfinfo book.pdf 2>/dev/null | awk '/^Pages:/ {print $2}')

echo "text:      $(wc -c < BOOK.TXT) bytes, 900 pages; stream $(wc -c < out.prn) bytes"
echo "rounds:    $rounds, best (median) elapsed time"
echo "C program: $base us ($base_med)"
awk -v a="$pf" -v am="$pf_med" -v b="$base" -v bm="$base_med" -v m="$pf_rss" 'BEGIN {
    printf "file:      %d us (%d), %.2f x the C program (median %.2f; target <= 1.5), peak %.1f MB (target < 16)\n", a, am, a / b, am / bm, m / 1024 }'
awk -v a="$pdf" -v am="$pdf_med" -v b="$base" -v bm="$base_med" -v m="$pdf_rss" \
    -v size="$(wc -c < book.pdf)" -v pages="${pages:-?}" 'BEGIN {
    printf "pdf:       %d us (%d), %.2f x the C program (median %.2f; target <= 3), %s pages, %d bytes, peak %.1f MB\n", a, am, a / b, am / bm, pages, size, m / 1024 }'
awk -v a="$big" -v b="$empty" 'BEGIN {
    printf "load:      %d us from 10,000 other files, %d us from an empty directory: %.2f x (target <= 1.2)\n", a, b, a / b }'
if [ -n "$before" ]; then
    set -- $(line 4 whole.txt)
    awk -v a="$pdf" -v am="$pdf_med" -v b="$1" -v bm="$2" -v size="$(wc -c < before.pdf)" 'BEGIN {
    printf "before:    pdf %d us (%d), %d bytes; this pdf %.2f x it (median %.2f)\n", b, bm, size, a / b, am / bm }'
fi
if [ "$utf8" = yes ]; then
    set -- $(line 3 load.txt)
    awk -v a="$1" -v b="$empty" 'BEGIN { printf "utf-8:     %d us, %.2f x the CP866 load\n", a, a / b }'
else
    echo "utf-8:     skipped (this pfbk reads CP866 only: no --encoding)"
fi
