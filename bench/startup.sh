#!/usr/bin/env bash
# Start-up: from the start of the process to the first painted main window, for the program
# (startup_app, the program ending at its first paint) against a bare Qt window program
# (startup_bare), round by round, median of each, and their ratio.
#
#   bench/startup.sh BUILD_DIR
#
# QM_BENCH_STARTUP_RUNS  rounds (default 21). Without a display the offscreen platform is used.
set -euo pipefail

bin="${1:?usage: bench/startup.sh BUILD_DIR}/bench"
runs=${QM_BENCH_STARTUP_RUNS:-21}
for tool in "$bin/startup_app" "$bin/startup_bare"; do
    [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program reads and writes its settings: a settings folder of the benchmark's own.
export XDG_CONFIG_HOME="$work/config"

# Seconds from the start of the command to its end, which comes right after the first paint.
measure() {
    local start end out
    start=$EPOCHREALTIME
    out=$("$@" 2>/dev/null || true)
    end=$EPOCHREALTIME
    [ "$out" = painted ] || { echo "$1 did not paint a window" >&2; exit 1; }
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", e - s }'
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                        else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

measure "$bin/startup_app" >/dev/null # warm-up: libraries and fonts in the cache
measure "$bin/startup_bare" >/dev/null
for _ in $(seq 1 "$runs"); do
    measure "$bin/startup_app" >>"$work/app"
    measure "$bin/startup_bare" >>"$work/bare"
done
app=$(median <"$work/app")
bare=$(median <"$work/bare")
echo
echo "== start-up to the first painted window (${QT_QPA_PLATFORM:-${WAYLAND_DISPLAY:+wayland}${DISPLAY:+xcb}}), $runs rounds =="
awk -v a="$app" -v b="$bare" 'BEGIN {
    printf "%-28s %10s\n", "program", "median s"
    printf "%-28s %10.4f\n", "quiltmapper", a
    printf "%-28s %10.4f\n", "bare Qt window (reference)", b
    printf "ratio quiltmapper / bare: %.2f (target at most 1.3)\n", a / b }'
