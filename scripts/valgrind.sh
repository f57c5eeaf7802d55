#!/usr/bin/env bash
# Runs every test program (and the fuzz corpus replays) once under Valgrind
# memcheck: any memory error or definite leak, in a test or in a process it
# forks, fails the run. Builds into build-valgrind (no sanitizers).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/setup.sh --dev
cmake -S . -B build-valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPFBK_BENCH=OFF >/dev/null
cmake --build build-valgrind -j"$(nproc)"
logs=build-valgrind/valgrind
rm -rf "$logs" && mkdir -p "$logs"

run() {
  local exe=$1 name args=()
  name=$(basename "$exe")
  case $name in *_replay) args=("$root/fuzz/corpus/${name%_replay}") ;; esac
  if valgrind -q --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    --suppressions="$root/scripts/valgrind.supp" --log-file="$root/$logs/$name.%p.log" \
    "$exe" "${args[@]}" >"$root/$logs/$name.out" 2>&1; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
  fi
}
export -f run
export root logs
(ls build-valgrind/tests/*_test build-valgrind/fuzz/*_replay) |
  xargs -P"$(nproc)" -I{} bash -c 'run "$@"' _ {} | sort | tee "$logs/summary"
# A forked process's report does not reach its parent's exit code; every
# report carries a stack (warnings about unknown ioctls do not).
reports=$(grep -l '   at 0x' "$logs"/*.log 2>/dev/null | sort || true)
if grep -q FAILED "$logs/summary" || [ -n "$reports" ]; then
  echo "Valgrind reports:"; for r in $reports; do echo "  $r"; done
  exit 1
fi
echo "no Valgrind reports"
