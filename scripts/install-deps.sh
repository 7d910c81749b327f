#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libglib2.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  zlib1g-dev ncdu gdu
  python3 desktop-file-utils appstream man-db
  cppcheck
)
if [ "${1:-}" = "--bench" ]; then
  packages+=(time tmux linux-perf)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
# sudo drops the environment, so the non-interactive front end is passed through env.
run=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then
  run=(sudo "${run[@]}")
fi
"${run[@]}" apt-get update
"${run[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
