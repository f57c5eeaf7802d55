#!/bin/sh
# Whole-process timing of the shortest job: a 1-page --print of a CP866 text
# into a file, against a C hello world and against the bare C program that
# prints the same page (bench/print_baseline.c), every command run in turn in
# each round (bench/run_times.c), so that the ratios come from one run side
# by side. What is left over the hello world is start-up: the libraries
# loaded, the settings and the page store, the file written (target: at most
# 2.5 times the hello world).
#
# usage: [TMPDIR=DIR] [PFBK_BEFORE=OLD_PFBK] bench/start_up.sh [BUILD_DIR] [ROUNDS]
# With PFBK_BEFORE, the pfbk of an earlier build prints the same page in the
# same rounds.
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-300}
pfbk=$build/pfbk
[ -x "$pfbk" ] || { echo "no $pfbk: build it first" >&2; exit 1; }
before=${PFBK_BEFORE:-}
[ -z "$before" ] || [ -x "$before" ] || { echo "no $before" >&2; exit 1; }

# The text's DOS name is made from the names beside each folder of its path:
# a crowded TMPDIR (/tmp on a busy machine) costs the program its listing.
work=$(mktemp -d "${TMPDIR:-/tmp}/pfbk-start-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

cat > hello.c <<'C'
#include <stdio.h>
int main(void) { puts("hello, world"); return 0; }
C
cc -O2 -o hello hello.c
cc -O2 -o baseline "$here/bench/print_baseline.c"
cc -O2 -o run_times "$here/bench/run_times.c"

# 40 lines of Cyrillic words (CP866, octal escapes), CR LF line ends.
awk 'BEGIN { for (i = 1; i <= 40; i++) printf "\221\342\340\256\252\240 %d \342\245\252\341\342\240\r\n", i }' > ONE.TXT

"$pfbk" --print=all --printer=one.prn ONE.TXT
./baseline ONE.TXT base.prn
cmp -s one.prn base.prn || { echo "the C baseline's stream differs from pfbk's" >&2; exit 1; }

{
    echo "$work/hello"
    echo "$work/baseline $work/ONE.TXT $work/base.prn"
    echo "$pfbk --print=all --printer=$work/one.prn $work/ONE.TXT"
    [ -z "$before" ] || echo "$before --print=all --printer=$work/before.prn $work/ONE.TXT"
} > start.cmd
./run_times "$rounds" start.cmd > start.txt

set -- $(cut -d" " -f1-3 start.txt) # best, median, peak of each (not the ratio)
hello=$1 hello_med=$2 base=$4 base_med=$5 pf=$7 pf_med=$8 pf_rss=$9
echo "rounds:      $rounds, best (median) elapsed time, in $work's file system"
echo "hello world: $hello us ($hello_med)"
awk -v a="$base" -v am="$base_med" -v b="$hello" -v bm="$hello_med" 'BEGIN {
    printf "C print:     %d us (%d), %.2f x the hello world (median %.2f)\n", a, am, a / b, am / bm }'
awk -v a="$pf" -v am="$pf_med" -v b="$hello" -v bm="$hello_med" -v m="$pf_rss" 'BEGIN {
    printf "pfbk print:  %d us (%d), %.2f x the hello world (median %.2f; target <= 2.5), peak %.1f MB\n", a, am, a / b, am / bm, m / 1024 }'
if [ -n "$before" ]; then
    set -- $(sed -n 4p start.txt | cut -d" " -f1-3)
    awk -v a="$1" -v am="$2" -v b="$hello" -v bm="$hello_med" 'BEGIN {
    printf "before:      %d us (%d), %.2f x the hello world (median %.2f)\n", a, am, a / b, am / bm }'
fi
