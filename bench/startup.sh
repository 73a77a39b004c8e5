#!/usr/bin/env bash
# Start-up benchmark: exec to the Workspace's first view (#view-search) drawn, and the memory
# (PSS) of the whole process tree at that moment, for the host and for the same page served
# over local HTTP in Chromium's app mode. Median of RUNS runs after one warm-up each; prints
# figures only (goal: host median at most 1000 ms and below Chromium).
#
# The host is measured through lumeo-dravo-probe: the product's code plus a page-world script
# that reports when the view is drawn.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
probe=${LUMEO_PROBE:-$root/build/cmake/host/tests/lumeo-dravo-probe}
chromium=${CHROMIUM:-/usr/bin/chromium}
runs=${RUNS:-5}
[[ -x $probe ]] || { echo "startup.sh: $probe missing; run 'make bench' (or 'make test-host-unit') first" >&2; exit 1; }

work=$(mktemp -d /tmp/lumeo-bench.XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
export XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run NO_AT_BRIDGE=1
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 150); do grep -q '^[0-9]' "$work/display" && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")

now_ms() { date +%s%3N; }

descendants() {
    local pid=$1 child
    echo "$pid"
    for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do descendants "$child"; done
}

# Proportional set size of a process tree, in MiB.
pss_mib() {
    local total=0 pid kib
    for pid in $(descendants "$1"); do
        kib=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
        total=$((total + ${kib:-0}))
    done
    echo $((total / 1024))
}

wait_line() { # file pattern count timeout_s
    local deadline=$((SECONDS + $4))
    while (($(grep -c "$2" "$1" 2>/dev/null || true) < $3)); do
        ((SECONDS < deadline)) || return 1
        sleep 0.01
    done
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }

host_run() {
    local out=$work/host.out start pid ready
    : >"$out"
    start=$(now_ms)
    "$probe" --ready --timeout 60 >"$out" 2>/dev/null &
    pid=$!
    wait_line "$out" '^READY ' 1 60 || { kill "$pid"; echo "host never drew its first view" >&2; return 1; }
    ready=$(sed -n 's/^READY //p' "$out" | head -n1)
    echo "$((ready - start)) $(pss_mib "$pid")"
    local kids
    kids=$(descendants "$pid")
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    settle $kids
}

# Waits until the given processes are gone, so a run never shares the CPU with
# the engine processes of the one before it.
settle() {
    local pid
    for _ in $(seq 300); do
        for pid in "$@"; do [[ -d /proc/$pid ]] && break; pid=""; done
        [[ -z ${pid:-} ]] && return 0
        sleep 0.01
    done
}

node "$root/bench/startup.server.mjs" "$root/build/page" >"$work/server.out" &
pids+=($!)
wait_line "$work/server.out" '^PORT ' 1 15
port=$(sed -n 's/^PORT //p' "$work/server.out")
browser_run() {
    local before start pid ready profile
    before=$(grep -c '^READY ' "$work/server.out" || true)
    profile=$(mktemp -d "$work/chromium.XXXXXX")
    start=$(now_ms)
    setsid "$chromium" --app="http://127.0.0.1:$port/home.html" --user-data-dir="$profile" \
        --no-first-run --disable-background-networking --disable-component-update --disable-sync \
        --no-sandbox --window-size=1280,800 >/dev/null 2>&1 &
    pid=$!
    wait_line "$work/server.out" '^READY ' $((before + 1)) 60 || { kill -- -"$pid"; echo "chromium never drew" >&2; return 1; }
    ready=$(grep '^READY ' "$work/server.out" | tail -n1 | cut -d' ' -f2)
    echo "$((ready - start)) $(pss_mib "$pid")"
    local kids
    kids=$(descendants "$pid")
    kill -- -"$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    settle $kids
}

measure() { # name function
    local i line times=() mems=()
    "$2" >/dev/null # warm-up: file cache and first-run folders
    for ((i = 0; i < runs; i++)); do
        line=$("$2")
        times+=("${line% *}")
        mems+=("${line#* }")
    done
    echo "$1 $(printf '%s\n' "${times[@]}" | median) $(printf '%s\n' "${mems[@]}" | median) ${times[*]}"
}

host=$(measure host host_run)
if [[ -x $chromium ]]; then
    browser=$(measure chromium browser_run)
else
    browser=""
fi

printf '%-22s %14s %12s   %s\n' "start-up to first view" "median (ms)" "PSS (MiB)" "runs (ms)"
read -r _ h_ms h_mem h_runs <<<"$host"
printf '%-22s %14s %12s   %s\n' "Lumeo Dravo (WebKit)" "$h_ms" "$h_mem" "$h_runs"
if [[ -n $browser ]]; then
    read -r _ c_ms c_mem c_runs <<<"$browser"
    printf '%-22s %14s %12s   %s\n' "Chromium app mode" "$c_ms" "$c_mem" "$c_runs"
    awk -v h="$h_ms" -v c="$c_ms" -v hm="$h_mem" -v cm="$c_mem" \
        'BEGIN { printf "ratio host/chromium: time %.2f, memory %.2f\n", h / c, hm / cm }'
else
    echo "Chromium not found at $chromium: no comparison"
fi
echo "goal: host median <= 1000 ms and below Chromium"
