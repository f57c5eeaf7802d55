#!/usr/bin/env bash
# Builds the program and runs every test twice: a plain build, and one under
# AddressSanitizer and UndefinedBehaviorSanitizer. PFBK_WERROR=ON (as CI
# sets it) makes every compiler warning an error. Under CI, which installs
# every tool the tests use, a skipped test fails the run: it means a package
# is missing from .ci/packages.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
werror="-DPFBK_WERROR=${PFBK_WERROR:-OFF}"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
all_ran() {
  if [ -n "${CI:-}" ] && grep -q '\*\*\*Skipped' "$log"; then
    echo "tests were skipped: a package is missing from .ci/packages" >&2
    return 1
  fi
}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs") | tee "$log"
all_ran
cmake -S . -B build-sanitize -DPFBK_SANITIZE=ON -DPFBK_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug "$werror" >/dev/null
cmake --build build-sanitize -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j"$jobs") | tee "$log"
all_ran
