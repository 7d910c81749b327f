#!/usr/bin/env bash
# Installs the build as `make install` does into a temporary folder and checks what lands there:
# the program, the desktop entry and the AppStream metainfo as their validators see them, the
# icon at every size (each PNG of its size, the large ones drawn from the SVG) and as SVG, the
# compressed manual page with its keys, the copyright file and the changelog; then builds the
# package as `make package` does and checks that uninstalling removes exactly the installed
# files and none of the package's.
#     install-check.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
dest=$(mktemp -d "${TMPDIR:-/tmp}/qm-install-XXXXXX")
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Under a prefix of its own, as `make install PREFIX=~/.local` is, apart from the package's /usr.
root="$dest/local"
bash "$source/scripts/install.sh" "$build" "$root" >/dev/null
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
for size in 128 256; do
  python3 "$source/scripts/make-icons.py" --check-drawn "$svg" \
    "$root/share/icons/hicolor/${size}x${size}/apps/quiltmapper.png" ||
    fail "icon $size is not drawn from the SVG"
done
man="$root/share/man/man1/quiltmapper.1.gz"
gzip -t "$man" || fail "the manual page is not compressed"
man -l "$man" 2>&1 >/dev/null | grep . && fail "man page warnings"
page=$(MANWIDTH=200 man -l "$man" 2>/dev/null)
for text in QM_SCAN_THREADS Ctrl+O Shift+F5 Backspace Escape Shift+F10; do
  grep -qF -- "$text" <<<"$page" || fail "the manual page does not name $text"
done
grep -q '^Copyright: ' "$root/share/doc/quiltmapper/copyright" || fail "no copyright file"
gzip -dc "$root/share/doc/quiltmapper/changelog.gz" | grep -q '^quiltmapper (' ||
  fail "no changelog"

# The package is built as `make package` builds it; its own installation into the staging
# folder must leave the manifest of the installation above as it was.
(cd "$build" && cpack -G DEB -B "$dest/package" >/dev/null) || fail "cpack failed"
staged=$(find "$dest/package/_CPack_Packages" -path '*/usr/bin/quiltmapper' | head -n 1)
[ -n "$staged" ] || fail "the package holds no program"
manifest="$build/make-install-manifest.txt"
outside=$(grep -v "^$root/" "$manifest" || true)
[ -z "$outside" ] || fail "the install manifest names files it did not install: $outside"

bash "$source/scripts/uninstall.sh" "$manifest" >/dev/null
left=$(find "$dest" -path "$dest/package" -prune -o -not -type d -print)
[ -z "$left" ] || fail "left after uninstall: $left"
[ -f "$staged" ] || fail "uninstall removed the package's files"
echo "installed, validated, packaged and uninstalled"
