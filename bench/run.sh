#!/usr/bin/env bash
# The benchmarks. First the thread-count curves of our scan and of the floor probe (floorwalk:
# the listing and one fstatat per entry that is not a folder, on our scan's task stack, nothing
# kept), warm and cold, on a generated tree of about a million files; the probe's fastest count
# in each is its best count. Then /usr and the generated tree, warm and cold, in interleaved
# rounds (medians): our scanner (qmscan) at the count it chooses and at one thread, the floor
# probe at our scan's count and at its best count, the reference walkers (one thread, and
# parallel at our count), `du -sxb`, `ncdu -x -o /dev/null` and `gdu -n -p -x`, with their time
# and peak memory per entry above each one's base. Then the import and export of the generated
# tree's scan file against ncdu's, the scan history's write of that file and the growth tree of
# two scans of it against its import (bench/qmhistory), Rescan Folder of a 1,000-entry folder
# of the generated tree against a full scan (bench/qmrescan), the start-up against a bare Qt window
# (bench/startup.sh) and every Google Benchmark program in the build. Cold runs need
# /proc/sys/vm/drop_caches.
#
#   bench/run.sh BUILD_DIR
#
# QM_BENCH_TREE   where the generated tree lives (default /tmp/qm-bench-tree); made once, reused
# QM_BENCH_RUNS   timed warm rounds per tree (default 5)
# QM_BENCH_COLD   timed cold rounds per tree (default 3; 0 leaves the cold runs out)
# QM_BENCH_DIRS   the trees to scan (default "/usr $QM_BENCH_TREE")
# QM_BENCH_CURVE  thread counts of the curves (default "1 4 8 12 16 24 32 48 64"; empty leaves
#                 them out, and the probe's best count is then our scan's)
# QM_BENCH_COLD_CURVE  cold rounds of the curve (default 2)
set -euo pipefail

build=${1:?usage: bench/run.sh BUILD_DIR}
bin="$build/bench"
tree=${QM_BENCH_TREE:-/tmp/qm-bench-tree}
runs=${QM_BENCH_RUNS:-5}
coldRuns=${QM_BENCH_COLD:-3}
dirs=${QM_BENCH_DIRS:-"/usr $tree"}
curve=${QM_BENCH_CURVE-"1 4 8 12 16 24 32 48 64"}
coldCurveRuns=${QM_BENCH_COLD_CURVE:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$bin/qmscan" "$bin/qmrescan" "$bin/qmimport" "$bin/qmhistory" "$bin/refwalk" "$bin/prefwalk" "$bin/floorwalk" \
    "$bin/gentree" "$build/quiltmapper" /usr/bin/time; do
    [ -x "$tool" ] || { echo "missing $tool (make bench builds and installs it)" >&2; exit 1; }
done

if [ ! -f "$tree/.qm-bench-complete" ]; then
    if [ -e "$tree" ]; then
        echo "$tree exists but is not a complete benchmark tree; remove it or set QM_BENCH_TREE" >&2
        exit 1
    fi
    echo "Generating the benchmark tree in $tree (once; about a minute, some 5 GiB)..."
    "$bin/gentree" "$tree"
elif ! grep -q ' data ' "$tree/.qm-bench-complete"; then
    echo "$tree is a tree of empty (sparse) files from an older generator; remove it" >&2
    exit 1
fi
echo "benchmark tree: $(cat "$tree/.qm-bench-complete"), $(du -sh "$tree" | cut -f1) on disk"
echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg) (shared)"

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

# Drops the page cache, the folder and inode caches with it; false where that is not allowed.
drop_caches() {
    sync
    { echo 3 >/proc/sys/vm/drop_caches; } 2>/dev/null
}
canDrop=0
if [ "$coldRuns" -gt 0 ] && drop_caches; then canDrop=1; fi

# The thread count our scan uses on a folder (the most workers it ran at once; QM_SCAN_THREADS,
# if set, included): the floor probe and the parallel reference run with the same.
threads_of() {
    "$bin/qmscan" "$1" | awk '{ for (i = 1; i < NF; ++i) if ($i == "threads") print $(i + 1) }'
}
threads=$(threads_of /usr)
best=$threads

tools=(qmscan qmscan1 floor floorbest refwalk prefwalk du ncdu gdu)
command_of() {
    case $1 in
    qmscan) echo "$bin/qmscan" ;;
    qmscan1) echo "env QM_SCAN_THREADS=1 $bin/qmscan" ;;
    floor | floorbest) echo "$bin/floorwalk" ;;
    refwalk) echo "$bin/refwalk" ;;
    prefwalk) echo "$bin/prefwalk" ;;
    du) echo "du -sxb" ;;
    ncdu) echo "ncdu -0 -x -o /dev/null" ;;
    gdu) echo "gdu -n -p -x" ;;
    esac
}
# Arguments after the folder (the thread counts of the probe and the parallel reference).
extra_of() {
    case $1 in
    floor | prefwalk) echo "$threads" ;;
    floorbest) echo "$best" ;;
    esac
}
label_of() {
    case $1 in
    qmscan) echo "qmscan (ours, $threads threads)" ;;
    qmscan1) echo "qmscan (ours, 1 thread)" ;;
    floor) echo "floor probe ($threads threads)" ;;
    floorbest) echo "floor probe (best, $best threads)" ;;
    refwalk) echo "refwalk (1 thread)" ;;
    prefwalk) echo "prefwalk ($threads threads)" ;;
    du) echo "du -sxb" ;;
    ncdu) echo "ncdu -x -o /dev/null" ;;
    gdu) echo "gdu -n -p -x (all threads)" ;;
    esac
}
have() {
    case $1 in
    du | ncdu | gdu) command -v "$1" >/dev/null ;;
    *) true ;;
    esac
}
present=()
for t in "${tools[@]}"; do
    if have "$t"; then present+=("$t"); else echo "($t is not installed: left out)"; fi
done

mkdir -p "$work/empty"
declare -A base
for t in "${present[@]}"; do
    base[$t]=$(measure $(command_of "$t") "$work/empty" $(extra_of "$t") | awk '{ print $2 }')
done

# The thread-count curves on the generated tree, our scan and the probe round by round, warm
# or cold (caches dropped before each run): median times into $work/curve-MODE, the probe's
# fastest count into $work/best-MODE.
curve_of() {
    local mode=$1 count=$2 n
    for n in $curve; do
        : >"$work/q$n.times"
        : >"$work/f$n.times"
    done
    [ "$mode" = warm ] && measure "$bin/floorwalk" "$tree" >/dev/null
    for _ in $(seq 1 "$count"); do
        for n in $curve; do
            [ "$mode" = cold ] && drop_caches
            measure env QM_SCAN_THREADS="$n" "$bin/qmscan" "$tree" | awk '{ print $1 }' >>"$work/q$n.times"
            [ "$mode" = cold ] && drop_caches
            measure "$bin/floorwalk" "$tree" "$n" | awk '{ print $1 }' >>"$work/f$n.times"
        done
    done
    echo
    echo "== $tree: thread-count curve, $mode cache, median of $count interleaved rounds =="
    printf '%8s %12s %12s %14s\n' threads "qmscan s" "probe s" "qmscan/probe"
    : >"$work/curve-$mode"
    for n in $curve; do
        awk -v n="$n" -v q="$(median <"$work/q$n.times")" -v p="$(median <"$work/f$n.times")" \
            'BEGIN { printf "%8d %12.3f %12.3f %14.3f\n", n, q, p, q / p }' | tee -a "$work/curve-$mode"
    done
    sort -k3 -g "$work/curve-$mode" | awk 'NR == 1 { print $1 }' >"$work/best-$mode"
    echo "the probe is fastest at $(cat "$work/best-$mode") threads ($mode)"
}
if [ -n "$curve" ]; then
    curve_of warm "$runs"
    [ "$canDrop" = 1 ] && curve_of cold "$coldCurveRuns"
fi

# Round by round over every tool, so that a busy moment of the machine falls on every tool
# alike: `rounds` timed rounds of the tools on `dir`, cold (caches dropped before each run) or
# warm, into $work/TOOL.times and .peaks.
rounds() {
    local dir=$1 count=$2 cold=$3
    for t in "${present[@]}"; do
        : >"$work/$t.times"
        : >"$work/$t.peaks"
    done
    for _ in $(seq 1 "$count"); do
        for t in "${present[@]}"; do
            [ "$cold" = 1 ] && drop_caches
            read -r s kb < <(measure $(command_of "$t") "$dir" $(extra_of "$t"))
            echo "$s" >>"$work/$t.times"
            echo "$kb" >>"$work/$t.peaks"
        done
    done
}

# The table of one tree: median wall time, our scan's time over the tool's, memory per entry;
# then the targets: ours against the probe at the same count (warm) or its best (cold), and our
# memory per entry above base.
table() {
    local entries=$1 browser=$2 mode=$3
    declare -A wall rss
    for t in "${present[@]}"; do
        wall[$t]=$(median <"$work/$t.times")
        rss[$t]=$(median <"$work/$t.peaks")
    done
    printf '%-34s %9s %9s %9s %10s %9s %12s\n' tool "median s" "qm/tool" "qm1/tool" "peak MiB" \
        "B/entry" "B/entry>base"
    for t in "${present[@]}"; do
        awk -v n="$(label_of "$t")" -v s="${wall[$t]}" -v q="${wall[qmscan]}" \
            -v q1="${wall[qmscan1]}" -v kb="${rss[$t]}" -v b="${base[$t]}" -v e="$entries" \
            'BEGIN { printf "%-34s %9.3f %9.3f %9.3f %10.1f %9.1f %12.1f\n", n, s, q / s, q1 / s,
                     kb / 1024, kb * 1024 / e, (kb - b) * 1024 / e }'
    done
    if [ "$browser" -gt 0 ]; then
        awk -v n="ncdu -x (browser, tree)" -v kb="$browser" -v b="${base[ncdu]}" -v e="$entries" \
            'BEGIN { printf "%-34s %9s %9s %9s %10.1f %9.1f %12.1f\n", n, "-", "-", "-",
                     kb / 1024, kb * 1024 / e, (kb - b) * 1024 / e }'
        awk -v q="${rss[qmscan]}" -v qb="${base[qmscan]}" -v n="$browser" -v nb="${base[ncdu]}" \
            'BEGIN { printf "memory per entry, ours / ncdu browser: %.2f (peak), %.2f (above base)\n",
                     q / n, (q - qb) / (n - nb) }'
    fi
    awk -v a="${rss[qmscan]}" -v b="${rss[qmscan1]}" \
        'BEGIN { printf "peak memory, ours at %s threads / ours at 1 thread: %.3f\n", "'"$threads"'", a / b }'
    if [ "$mode" = warm ]; then
        awk -v q="${wall[qmscan]}" -v p="${wall[floor]}" -v n="$threads" \
            'BEGIN { printf "warm: ours / probe at %d threads: %.3f (target at most 1.05)\n", n, q / p }'
    else
        awk -v q="${wall[qmscan]}" -v p="${wall[floorbest]}" -v n="$best" \
            'BEGIN { printf "cold: ours / probe at its best, %d threads: %.3f (target at most 1.05)\n", n, q / p }'
    fi
    awk -v kb="${rss[qmscan]}" -v b="${base[qmscan]}" -v e="$entries" \
        'BEGIN { printf "our memory above base: %.1f bytes per entry (target at most 36)\n", (kb - b) * 1024 / e }'
}

for dir in $dirs; do
    "$bin/qmscan" "$dir" >"$work/qm.txt" # also warms the cache
    entries=$(awk '{ print $2 }' "$work/qm.txt")
    threads=$(threads_of "$dir")
    best=$threads
    [ -s "$work/best-warm" ] && best=$(cat "$work/best-warm")
    echo
    echo "== $dir: $entries entries (files and folders), $runs rounds, warm cache =="
    for t in "${present[@]}"; do
        measure $(command_of "$t") "$dir" $(extra_of "$t") >/dev/null # warm-up
    done
    rounds "$dir" "$runs" 0
    table "$entries" "$(ncdu_browser_peak "$dir")" warm

    if [ "$canDrop" = 1 ]; then
        drop_caches
        threads=$(threads_of "$dir")
        [ -s "$work/best-cold" ] && best=$(cat "$work/best-cold")
        echo
        echo "== $dir: $entries entries, $coldRuns rounds, cold cache (dropped before each run) =="
        rounds "$dir" "$coldRuns" 1
        table "$entries" 0 cold
    fi
done
[ "$canDrop" = 1 ] || { echo; echo "(no cold runs: /proc/sys/vm/drop_caches cannot be written here)"; }
echo
echo "qm/tool: our scan's median wall time over the tool's (below 1: ours is faster); qm1/tool:"
echo "the same for our scan at one thread. B/entry: peak resident memory / entries;"
echo "B/entry>base: the same above each tool's peak on an empty folder (the mapped libraries"
echo "and the threads' first memory)."

# Scan files, on the generated tree: our import of our export of it against our one-thread
# scan of the tree and against ncdu reading the same file; our export against ncdu's.
file="$work/tree.json"
QM_SCAN_THREADS=1 "$build/quiltmapper" --export "$file" "$tree"
gzip -1 -c "$file" >"$file.gz"
sf_tools=(import import_gz scan1 ncdu_f export export1 ncdu_o)
sf_command() {
    case $1 in
    import) echo "$bin/qmimport $file" ;;
    import_gz) echo "$bin/qmimport $file.gz" ;;
    scan1) echo "env QM_SCAN_THREADS=1 $bin/qmscan $tree" ;;
    ncdu_f) echo "ncdu --ignore-config -0 -f $file -o /dev/null" ;;
    export) echo "$build/quiltmapper --export /dev/null $tree" ;;
    export1) echo "env QM_SCAN_THREADS=1 $build/quiltmapper --export /dev/null $tree" ;;
    ncdu_o) echo "ncdu --ignore-config -0 -x -o /dev/null $tree" ;;
    esac
}
echo
echo "== scan files of $tree: $(wc -c <"$file") bytes ($(wc -c <"$file.gz") gzip -1), $runs runs each =="
declare -A sf
for t in "${sf_tools[@]}"; do
    measure $(sf_command "$t") >/dev/null # warm-up
    : >"$work/sf-$t.times"
done
for _ in $(seq 1 "$runs"); do
    for t in "${sf_tools[@]}"; do
        read -r s _ < <(measure $(sf_command "$t"))
        echo "$s" >>"$work/sf-$t.times"
    done
done
for t in "${sf_tools[@]}"; do
    sf[$t]=$(median <"$work/sf-$t.times")
done
printf '%-46s %10s\n' tool "median s"
sf_row() { printf '%-46s %10.3f\n' "$1" "$2"; }
sf_row "qmimport FILE (ours)" "${sf[import]}"
sf_row "qmimport FILE.gz (ours)" "${sf[import_gz]}"
sf_row "qmscan, one thread (ours)" "${sf[scan1]}"
sf_row "ncdu -f FILE -o /dev/null" "${sf[ncdu_f]}"
sf_row "quiltmapper --export /dev/null (ours)" "${sf[export]}"
sf_row "quiltmapper --export, one thread (ours)" "${sf[export1]}"
sf_row "ncdu -x -o /dev/null" "${sf[ncdu_o]}"
awk -v i="${sf[import]}" -v s="${sf[scan1]}" -v n="${sf[ncdu_f]}" -v e="${sf[export]}" \
    -v e1="${sf[export1]}" -v o="${sf[ncdu_o]}" \
    'BEGIN { printf "import / one-thread scan: %.3f (at most 1.5)\n", i / s;
             printf "import / ncdu -f: %.3f (at most 1)\n", i / n;
             printf "export / ncdu -o: %.3f, one thread %.3f (at most 1)\n", e / o, e1 / o }'

# The scan history and the growth map on the same file: the history's write of the tree (time
# and file size) and the growth tree of two scans of it, against the import of the file.
echo
echo "== scan history and growth of $tree's scan file, $runs interleaved rounds =="
"$bin/qmhistory" "$file" "$runs"

# Rescan Folder: a folder of about 1,000 entries inside the generated tree scanned again in
# place, against a full scan of the tree, at our thread count and at one thread (target: below
# 0.05).
echo
echo "== $tree: Rescan Folder of a 1,000-entry folder against a full scan, $runs rounds =="
echo "ours, $threads threads: $("$bin/qmrescan" "$tree" "$runs")"
echo "ours, 1 thread: $(env QM_SCAN_THREADS=1 "$bin/qmrescan" "$tree" "$runs")"

bash "$(dirname "$0")/startup.sh" "$build"

for b in "$bin"/*_bench; do
    [ -x "$b" ] || continue
    echo
    echo "== $(basename "$b") =="
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" --benchmark_color=false
done
