#!/usr/bin/env bash
# Fails when a C++ file of the project is not laid out as .clang-format says.
# Lists every file that is off; `clang-format -i FILE` lays it out.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror "${files[@]}"
