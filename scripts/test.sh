#!/usr/bin/env bash
# Builds the program and runs every test twice: a plain build, and one under
# AddressSanitizer and UndefinedBehaviorSanitizer. Both builds run whatever
# the first gives, and both are reported at the end; the exit status fails
# when either did. PFBK_WERROR=ON (as CI sets it) makes every compiler
# warning an error. Under CI, which installs every tool the tests use, a
# skipped test fails the run: it means a package is missing from .ci/packages.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
werror="-DPFBK_WERROR=${PFBK_WERROR:-OFF}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# One build and its tests; prints one line of its outcome into $summary.
summary=""
failed=0
run_build() {
  local name=$1 dir=$2 env=$3
  shift 3
  local outcome
  if ! cmake -S . -B "$dir" "$@" "$werror" >/dev/null; then
    outcome="configuration failed"
  elif ! cmake --build "$dir" -j"$jobs"; then
    outcome="build failed"
  elif ! (cd "$dir" && env $env ctest --output-on-failure -j"$jobs") | tee "$log"; then
    outcome="tests failed: $(grep -E 'tests passed, [0-9]+ tests failed' "$log" | tail -1)"
  elif [ -n "${CI:-}" ] && grep -q '\*\*\*Skipped' "$log"; then
    outcome="tests were skipped: a package is missing from .ci/packages"
  else
    outcome="passed: $(grep -E 'tests passed' "$log" | tail -1)"
  fi
  case $outcome in passed:*) ;; *) failed=1 ;; esac
  summary+="$name: $outcome"$'\n'
}

run_build "plain build" build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_build "sanitizer build" build-sanitize "ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1" \
  -DPFBK_SANITIZE=ON -DPFBK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
echo
printf '%s' "$summary"
exit $failed
