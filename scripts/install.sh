#!/usr/bin/env bash
# Installs a build under DESTDIR/PREFIX and keeps the list of what went where as the manifest
# of `make install` (BUILD_DIR/make-install-manifest.txt), apart from the manifest that any
# other installation of the same build writes (`make package` installs into its staging folder
# and rewrites install_manifest.txt), so `make uninstall` removes only what this put there.
#     install.sh BUILD_DIR PREFIX [DESTDIR]
set -euo pipefail
build=${1:?usage: install.sh BUILD_DIR PREFIX [DESTDIR]}
prefix=${2:?usage: install.sh BUILD_DIR PREFIX [DESTDIR]}
destdir=${3:-}
DESTDIR="$destdir" cmake --install "$build" --prefix "$prefix"
mv -f -- "$build/install_manifest.txt" "$build/make-install-manifest.txt"
