#!/bin/sh
# The speed figures side by side, each against its yardstick timed in the
# same rounds (bench/run_times.c: every command of a set once a round, in
# turn; the figure is the median of the per-round ratios):
#
#   file     900 pages into a file      ÷ cref merge TEXT > OUT  (target 1.15)
#   pdf      900 pages into a PDF       ÷ cref merge TEXT > OUT  (target 2.0, size 2.2 MB)
#   print 1  a 1-page print             ÷ a C hello world        (target 2.2)
#   pdf 1    a 1-page PDF               ÷ a C hello world        (target 8)
#   folder   a long-named text's 1-page print in a folder of 10,000 entries
#            ÷ the same in an empty folder                        (target 1.3),
#            beside the floor: the empty folder's print plus what a bare C
#            listing of the crowded folder costs over one of the empty one
#   pdf zh   300 pages of Chinese into a PDF  ÷ 300 pages of Russian (the
#            first 300 of the 900) into a PDF                     (target 2.0)
#   kitty    a Page View page turn at 1600 x 1000 (bench/page_view_bench):
#            bytes sent and time in the program, sixel beside it   (target 100 KB, 8 ms)
#
# The text is the shared 900-page CP866 one (gen_inputs.py DIR writes
# DIR/in900.cp866.txt), cref the shared minimal C program; both are looked
# for in $PFBK_SHARED_BENCH, else ../shared/bench beside the checkout or
# one level further up.
#
# usage: [PFBK_SPEED_OUTPUTS=memory] bench/speed_table.sh [BUILD_DIR] [ROUNDS]
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
rounds=${2:-21}
pfbk=$build/pfbk
[ -x "$pfbk" ] || { echo "no $pfbk: build it first" >&2; exit 1; }
shared=${PFBK_SHARED_BENCH:-}
if [ -z "$shared" ]; then
    for d in "$here/../shared/bench" "$here/../../shared/bench"; do
        [ -f "$d/cref.c" ] && shared=$(cd "$d" && pwd) && break
    done
fi
[ -n "$shared" ] && [ -f "$shared/cref.c" ] && [ -f "$shared/gen_inputs.py" ] ||
    { echo "no cref.c and gen_inputs.py: set PFBK_SHARED_BENCH" >&2; exit 1; }

work=$(mktemp -d /tmp/pfbk-speed-XXXXXX)
# The outputs are written beside the texts (and the page store), on the
# disk; with PFBK_SPEED_OUTPUTS=memory into /dev/shm, where the system's
# writing back of earlier rounds' files cannot fall on whichever command
# next empties its file (a steadier yardstick on a busy machine).
out=$work
if [ "${PFBK_SPEED_OUTPUTS:-disk}" = memory ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    out=$(mktemp -d /dev/shm/pfbk-speed-XXXXXX)
fi
trap 'rm -rf "$work" "$out"' EXIT INT TERM
cd "$work"

cc -O2 -o cref "$shared/cref.c"
cc -O2 -o run_times "$here/bench/run_times.c"
cat > hello.c <<'C'
#include <stdio.h>
int main(void) { puts("hello, world"); return 0; }
C
cc -O2 -o hello hello.c
cat > list.c <<'C'
#include <dirent.h>
int main(int argc, char **argv) {
    DIR *d = argc > 1 ? opendir(argv[1]) : 0;
    if (!d) return 1;
    while (readdir(d)) {}
    return closedir(d) != 0;
}
C
cc -O2 -o list list.c
python3 "$shared/gen_inputs.py" "$work" > /dev/null
text=$work/in900.cp866.txt
head -n 40 "$work/in41.cp866.txt" > one.txt
# 300 pages of each: Russian, the 900-page text's first; Chinese, lines of
# 20 to 50 ideographs of the 3,000 most used, a full stop now and then.
head -n 15900 "$text" > ru300.txt
python3 - "$work/zh300.txt" <<'PY'
import random, sys
r = random.Random(7)
with open(sys.argv[1], "w", encoding="utf-8") as f:
    for _ in range(300 * 53):
        n = r.randint(20, 50)
        f.write("".join("\u3002" if i % 12 == 11 else chr(0x4E00 + r.randrange(3000))
                        for i in range(n)) + "\n")
PY

# The crowded folder: 10,000 long names that all need aliases, and the
# long-named text; the empty one holds the text alone.
mkdir empty crowded
long="a long-named text.txt"
cp one.txt "empty/$long"
cp one.txt "crowded/$long"
(cd crowded && awk 'BEGIN { for (i = 0; i < 10000; i++) printf "another long file name %05d.txt\n", i }' |
    xargs -d '\n' touch)
cat > load.sh <<EOF
#!/bin/sh
cd "\$1" && exec "$pfbk" --print=all --printer=one.prn "$long" 2>/dev/null
EOF
chmod +x load.sh

cat > big.cmd <<EOF
$work/cref merge $text >$out/cref.out
$pfbk --print=all --printer=$out/out.prn $text
$pfbk --print=all --printer=$out/out.pdf $text
EOF
cat > small.cmd <<EOF
$work/hello
$pfbk --print=all --printer=$out/one.prn $work/one.txt
$pfbk --print=all --printer=$out/one.pdf $work/one.txt
EOF
cat > scripts.cmd <<EOF
$pfbk --print=all --printer=$out/ru300.pdf $work/ru300.txt
$pfbk --print=all --printer=$out/zh300.pdf $work/zh300.txt
EOF
cat > folder.cmd <<EOF
$work/load.sh $work/empty
$work/load.sh $work/crowded
$work/list $work/empty
$work/list $work/crowded
EOF
./run_times "$rounds" big.cmd > big.txt 2> /dev/null
./run_times "$((rounds * 2))" small.cmd > small.txt 2> /dev/null
./run_times "$rounds" folder.cmd > folder.txt
./run_times "$rounds" scripts.cmd > scripts.txt 2> /dev/null

field() { sed -n "$1p" "$2" | awk -v f="$3" '{ print $f }'; }
ms() { awk -v us="$1" 'BEGIN { printf "%.2f ms", us / 1000 }'; }
pdf_size=$(wc -c < "$out/out.pdf")

echo "rounds: $rounds (short jobs $((rounds * 2))); median elapsed; ratio = median of paired ratios; outputs in $out"
printf '%-10s %-44s %8s %8s  %s\n' route "against" ratio target "medians"
printf '%-10s %-44s %8s %8s  %s\n' file "cref merge > file" "$(field 2 big.txt 4)" 1.15 \
    "$(ms "$(field 2 big.txt 2)") / $(ms "$(field 1 big.txt 2)")"
printf '%-10s %-44s %8s %8s  %s\n' pdf "cref merge > file" "$(field 3 big.txt 4)" 2.0 \
    "$(ms "$(field 3 big.txt 2)") / $(ms "$(field 1 big.txt 2)"), $(awk -v b="$pdf_size" 'BEGIN { printf "%.2f MB", b / 1e6 }') (target 2.2 MB)"
printf '%-10s %-44s %8s %8s  %s\n' "pdf zh" "300 pages of Russian into a PDF" "$(field 2 scripts.txt 4)" 2.0 \
    "$(ms "$(field 2 scripts.txt 2)") / $(ms "$(field 1 scripts.txt 2)")"
printf '%-10s %-44s %8s %8s  %s\n' "print 1" "C hello world" "$(field 2 small.txt 4)" 2.2 \
    "$(ms "$(field 2 small.txt 2)") / $(ms "$(field 1 small.txt 2)")"
printf '%-10s %-44s %8s %8s  %s\n' "pdf 1" "C hello world" "$(field 3 small.txt 4)" 8 \
    "$(ms "$(field 3 small.txt 2)") / $(ms "$(field 1 small.txt 2)")"
printf '%-10s %-44s %8s %8s  %s\n' folder "the same in an empty folder" "$(field 2 folder.txt 4)" 1.3 \
    "$(ms "$(field 2 folder.txt 2)") / $(ms "$(field 1 folder.txt 2)"); floor $(awk -v e="$(field 1 folder.txt 2)" \
        -v le="$(field 3 folder.txt 2)" -v lc="$(field 4 folder.txt 2)" 'BEGIN { printf "%.2f", (e + lc - le) / e }')"

if [ -x "$build/bench/page_view_bench" ]; then
    "$build/bench/page_view_bench" --benchmark_filter='BM_PageViewShown/moment:1/.*/w:1600/h:1000' \
        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=csv \
        2> /dev/null > kitty.csv
    # name,iterations,real_time,cpu_time,time_unit,...,"bytes","width"; one row
    # for the page drawn in strokes, one (type:1, where the benchmark has it)
    # in anti-aliased type.
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "\"bytes\"") col = i; next }
    /_median"/ {
        t = $3; if ($5 == "us") t /= 1000; if ($5 == "ns") t /= 1e6
        way = ($1 ~ /type:1/) ? "type" : "strokes"
        if ($1 ~ /sixel1:0/) { kt[way] = t; kb[way] = $col } else { st[way] = t; sb[way] = $col }
        seen[way] = 1
    } END {
        for (way in seen)
            printf "%-10s %-44s %8s %8s  %.1f KB, %.2f ms (targets 100 KB, 8 ms); sixel %.1f KB, %.2f ms\n",
                "kitty", "page turn 1600 x 1000 in " way ": sixel beside", sprintf("%.2f", kt[way] / st[way]), "-",
                kb[way] / 1024, kt[way], sb[way] / 1024, st[way]
    }' kitty.csv
else
    echo "kitty      skipped: no $build/bench/page_view_bench (Google Benchmark not installed)"
fi
