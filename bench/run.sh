#!/usr/bin/env bash
# The benchmarks: the scan of /usr and of a generated tree of about a million files, by our
# scanner (qmscan) and by the reference walker, `du -sxb` and `ncdu -x -o /dev/null`, warm
# cache, median of several runs; then every Google Benchmark program in the build.
#
#   bench/run.sh BUILD_DIR
#
# QM_BENCH_TREE  where the generated tree lives (default /tmp/qm-bench-tree); made once, reused
# QM_BENCH_RUNS  timed runs per tool and tree (default 5)
# QM_BENCH_DIRS  the trees to scan (default "/usr $QM_BENCH_TREE")
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
bin="$build/bench"
tree=${QM_BENCH_TREE:-/tmp/qm-bench-tree}
runs=${QM_BENCH_RUNS:-5}
dirs=${QM_BENCH_DIRS:-"/usr $tree"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$bin/qmscan" "$bin/refwalk" "$bin/gentree" /usr/bin/time; do
    [ -x "$tool" ] || { echo "missing $tool (make bench builds and installs it)" >&2; exit 1; }
done

if [ ! -f "$tree/.qm-bench-complete" ]; then
    if [ -e "$tree" ]; then
        echo "$tree exists but is not a complete benchmark tree; remove it or set QM_BENCH_TREE" >&2
        exit 1
    fi
    echo "Generating the benchmark tree in $tree (once; about a minute)..."
    "$bin/gentree" "$tree"
fi

# Runs one command, prints "seconds peak_kb" (wall time from the shell's clock, peak resident
# memory from GNU time).
measure() {
    local start end
    start=$EPOCHREALTIME
    /usr/bin/time -f '%M' -o "$work/rss" "$@" >"$work/out" 2>/dev/null || true
    end=$EPOCHREALTIME
    awk -v s="$start" -v e="$end" -v m="$(tail -n 1 "$work/rss")" \
        'BEGIN { printf "%.4f %d\n", e - s, m }'
}

# The median of the numbers on standard input.
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2];
                                        else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Peak memory of ncdu's browser once the scan is done (its export mode keeps no tree): it runs
# in a detached tmux session until the total shows, then the session is closed.
ncdu_browser_peak() {
    local dir=$1 session="qm-bench-$$" pid="" kb=""
    command -v tmux >/dev/null || { echo 0; return; }
    tmux new-session -d -s "$session" -x 120 -y 40 \
        "sh -c 'echo \$\$ > $work/ncdu.pid; exec ncdu -x $dir'"
    for _ in $(seq 1 1200); do
        sleep 0.1
        [ -s "$work/ncdu.pid" ] && pid=$(cat "$work/ncdu.pid")
        if tmux capture-pane -p -t "$session" 2>/dev/null | grep -q "Total disk usage"; then
            kb=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
            break
        fi
    done
    tmux kill-session -t "$session" 2>/dev/null || true
    echo "${kb:-0}"
}

tools=(qmscan refwalk du ncdu)
command_of() {
    case $1 in
    qmscan) echo "$bin/qmscan" ;;
    refwalk) echo "$bin/refwalk" ;;
    du) echo "du -sxb" ;;
    ncdu) echo "ncdu -0 -x -o /dev/null" ;;
    esac
}

mkdir -p "$work/empty"
declare -A base
for t in "${tools[@]}"; do
    base[$t]=$(measure $(command_of "$t") "$work/empty" | awk '{ print $2 }')
done

for dir in $dirs; do
    "$bin/qmscan" "$dir" >"$work/qm.txt" # also warms the cache
    entries=$(awk '{ print $2 }' "$work/qm.txt")
    echo
    echo "== $dir: $entries entries (files and folders), $runs runs each, warm cache =="
    declare -A wall rss
    for t in "${tools[@]}"; do
        measure $(command_of "$t") "$dir" >/dev/null # warm-up
        : >"$work/$t.times"
        : >"$work/$t.peaks"
    done
    # Round by round, so that a busy moment of the machine falls on every tool alike.
    for _ in $(seq 1 "$runs"); do
        for t in "${tools[@]}"; do
            read -r s kb < <(measure $(command_of "$t") "$dir")
            echo "$s" >>"$work/$t.times"
            echo "$kb" >>"$work/$t.peaks"
        done
    done
    for t in "${tools[@]}"; do
        wall[$t]=$(median <"$work/$t.times")
        rss[$t]=$(median <"$work/$t.peaks")
    done
    ncdu_tree=$(ncdu_browser_peak "$dir")

    printf '%-26s %10s %10s %11s %11s %13s\n' tool "median s" "qm/tool" "peak MiB" "B/entry" \
        "B/entry>base"
    row() {
        local name=$1 s=$2 kb=$3 b=$4
        awk -v n="$name" -v s="$s" -v q="${wall[qmscan]}" -v kb="$kb" -v b="$b" -v e="$entries" \
            'BEGIN { printf "%-26s %10s %10s %11.1f %11.1f %13.1f\n", n,
                     (s == "" ? "-" : sprintf("%.3f", s)),
                     (s == "" ? "-" : sprintf("%.3f", q / s)),
                     kb / 1024, kb * 1024 / e, (kb - b) * 1024 / e }'
    }
    row "qmscan (ours)" "${wall[qmscan]}" "${rss[qmscan]}" "${base[qmscan]}"
    row "refwalk (reference)" "${wall[refwalk]}" "${rss[refwalk]}" "${base[refwalk]}"
    row "du -sxb" "${wall[du]}" "${rss[du]}" "${base[du]}"
    row "ncdu -x -o /dev/null" "${wall[ncdu]}" "${rss[ncdu]}" "${base[ncdu]}"
    if [ "$ncdu_tree" -gt 0 ]; then
        row "ncdu -x (browser, tree)" "" "$ncdu_tree" "${base[ncdu]}"
        awk -v q="${rss[qmscan]}" -v qb="${base[qmscan]}" -v n="$ncdu_tree" -v nb="${base[ncdu]}" \
            'BEGIN { printf "memory per entry, ours / ncdu browser: %.2f (peak), %.2f (above base)\n",
                     q / n, (q - qb) / (n - nb) }'
    fi
    unset wall rss
done
echo
echo "B/entry: peak resident memory / entries; B/entry>base: the same above each tool's peak on"
echo "an empty folder (for qmscan mostly the mapped libraries of the GUI toolkit)."

for b in "$bin"/*_bench; do
    [ -x "$b" ] || continue
    echo
    echo "== $(basename "$b") =="
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" --benchmark_color=false
done
