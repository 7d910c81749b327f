#!/usr/bin/env bash
# Removes exactly the files an installation put in place, as its manifest (written by
# `cmake --install`) lists them below the same DESTDIR (which the manifest leaves out).
# Folders stay: they may hold other programs' files.
#     uninstall.sh INSTALL_MANIFEST [DESTDIR]
set -euo pipefail
manifest=${1:?usage: uninstall.sh INSTALL_MANIFEST [DESTDIR]}
destdir=${2:-}
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest: no installation recorded (run make install first)" >&2
  exit 1
fi
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  file="$destdir$file"
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
done < "$manifest"
rm -f -- "$manifest"
