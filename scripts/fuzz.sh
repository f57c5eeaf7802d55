#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a while, 180 seconds unless
# told: scripts/fuzz.sh [seconds]
#
# Each target starts from its saved corpus fuzz/corpus/NAME/ and what earlier
# runs found in build-fuzz/corpus/NAME/, where new inputs go too; an input
# that breaks an invariant or crashes lands in build-fuzz/findings/NAME/.
# Once its fault is mended it goes into fuzz/corpus/NAME/, so that the
# corpus replay in CTest keeps it. The targets work in scratch directories of
# their own, so paths given to them (also for -merge=1) must be absolute.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh --dev
seconds=${1:-180}
targets=(text_loader settings key_decoder escp dos_names)

cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPFBK_FUZZ=ON -DPFBK_SANITIZE=ON -DPFBK_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/%/_fuzz}"

failed=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/findings/$t"
  echo "== $t: ${seconds}s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$root/build-fuzz/fuzz/${t}_fuzz" "$root/build-fuzz/corpus/$t" "$root/fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$root/build-fuzz/findings/$t/" 2>"build-fuzz/$t.log"; then
    failed+=("$t")
  fi
  grep -E "^stat::number_of_executed_units|^stat::new_units_added" "build-fuzz/$t.log" || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "findings in: ${failed[*]} (see build-fuzz/NAME.log and build-fuzz/findings/)"
  exit 1
fi
echo "no findings"
