#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what lands there: the program, the
# desktop entry and the AppStream metainfo as their validators see them, the icon at every
# size (each PNG of its size) and as SVG, the manual page; then that uninstalling from the
# manifest leaves no file behind.
#     install-check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
dest=$(mktemp -d "${TMPDIR:-/tmp}/qm-install-XXXXXX")
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
root="$dest/usr"
[ -x "$root/bin/quiltmapper" ] || fail "no program in bin"
desktop-file-validate "$root/share/applications/quiltmapper.desktop" |
  grep -v ': hint: ' && fail "desktop-file-validate complains"
appstreamcli validate --no-net "$root/share/metainfo/com.vornic.Quiltmapper.metainfo.xml" ||
  fail "appstreamcli validate failed"
grep -q '^Exec=quiltmapper %f$' "$root/share/applications/quiltmapper.desktop" || fail "Exec line"
grep -q '^MimeType=inode/directory;$' "$root/share/applications/quiltmapper.desktop" ||
  fail "MimeType line"
grep -q '<release version="1.3.5"' "$root/share/metainfo/com.vornic.Quiltmapper.metainfo.xml" ||
  fail "release 1.3.5"

for size in 16 22 24 32 48 64 128 256; do
  png="$root/share/icons/hicolor/${size}x${size}/apps/quiltmapper.png"
  [ -f "$png" ] || fail "no icon of $size pixels"
  # Width and height of the PNG's header, big-endian at bytes 16 and 20.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "icon $size is ${w}x$h"
done
svg="$root/share/icons/hicolor/scalable/apps/quiltmapper.svg"
grep -q '<svg ' "$svg" || fail "no scalable icon"
python3 "$source/scripts/make-icons.py" --check "$source/res/icon100.xpm" ||
  fail "the icon is not the design of icon 100"
man -l "$root/share/man/man1/quiltmapper.1" 2>&1 >/dev/null | grep . && fail "man page warnings"

bash "$source/scripts/uninstall.sh" "$build/install_manifest.txt" "$dest" >/dev/null
left=$(find "$dest" -not -type d)
[ -z "$left" ] || fail "left after uninstall: $left"
echo "installed, validated and uninstalled"
