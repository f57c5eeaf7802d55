#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (.ci/packages);
# with --dev also those of the fuzz and Valgrind runs (.ci/packages-dev).
# Run it as root, or as a user who may use sudo.
set -euo pipefail
cd "$(dirname "$0")/.."
lists=(.ci/packages)
[ "${1:-}" = "--dev" ] && lists+=(.ci/packages-dev)
if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  echo "setup.sh: this is no Debian system (no dpkg-query or apt-get); install the packages" >&2
  echo "named in ${lists[*]} with the system's own tools." >&2
  exit 1
fi
mapfile -t pkgs < <(cat "${lists[@]}" | grep -v '^\s*#' | sed '/^\s*$/d' | sort -u)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup.sh: every package is installed."
  exit 0
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup.sh: ${#missing[@]} of the packages needed are not installed, and installing them" >&2
    echo "needs root; sudo is not installed here. Run this script as root instead, for example:" >&2
    echo "  su -c '$(pwd)/scripts/setup.sh${1:+ $1}'" >&2
    echo "or ask whoever looks after this machine to install:" >&2
    echo "  ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
