#!/bin/bash
# Checks that the build keeps the layers: a file compiled in a layer's library cannot include a
# header of the layer above it (view/ cannot include app/, res/ cannot include platform/, ...),
# while the same include is found from the upper layer's own include path.
# Usage: layer-check.sh <c++ compiler> <build/layers> <source dir>
set -u
cxx=$1 layers=$2 src=$3
order=(res platform framework model view app)
status=0
for ((i = 0; i + 1 < ${#order[@]}; i++)); do
    lower=${order[i]} upper=${order[i + 1]}
    header=$(cd "$src" && ls "$upper"/*.h | head -n 1)
    probe="#include \"$header\""
    missing="$header: No such file or directory"
    # Preprocessing is enough: the include either resolves or stops the compiler at once.
    if out=$(printf '%s\n' "$probe" | "$cxx" -std=c++20 -E -o /dev/null -I "$layers/$lower" -x c++ - 2>&1); then
        echo "FAIL: $lower/ can include $header"
        status=1
    elif ! grep -qF "$missing" <<<"$out"; then
        echo "FAIL: including $header from $lower/ failed for another reason:"
        echo "$out"
        status=1
    elif printf '%s\n' "$probe" | "$cxx" -std=c++20 -E -o /dev/null -I "$layers/$upper" -x c++ - 2>&1 |
        grep -qF "$missing"; then
        echo "FAIL: $header is not found from $upper/ either"
        status=1
    else
        echo "ok: $lower/ cannot include $header"
    fi
done
exit $status
