#!/usr/bin/env bash
# Start-up benchmark: exec to the Workspace's first view (#view-search) drawn, and the memory
# (PSS) of the whole process tree at that moment, for the host and for the same page served
# over local HTTP in Chromium's app mode, and for the host showing a trivial page (the probe's
# fixture page: what the page itself adds). The runs take turns (host, trivial page, Chromium,
# host, …) so that a busy machine slows each alike; median of RUNS after one warm-up each.
# Prints figures only.
#
#   bash bench/startup.sh [--marks]
#   RUNS=9 LUMEO_PROBE_B=path/to/probe[:path/to/another…] bash bench/startup.sh   # also times other builds
#
# The host is measured through lumeo-dravo-probe: the product's code plus a page-world script
# that reports when the view is drawn. --marks then prints where the page's start goes in
# WebKit (bench/startup.marks.js, medians over RUNS, in ms after exec).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
probe=${LUMEO_PROBE:-$root/build/cmake/host/tests/lumeo-dravo-probe}
probe_b=${LUMEO_PROBE_B:-}
chromium=${CHROMIUM:-/usr/bin/chromium}
runs=${RUNS:-5}
marks=false
[[ ${1:-} == --marks ]] && marks=true
[[ -x $probe ]] || { echo "startup.sh: $probe missing; run 'make bench' (or 'make host-tests') first" >&2; exit 1; }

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

# Waits until FILE holds COUNT lines matching PATTERN; fails after TIMEOUT seconds, or at once
# when the process PID that should write them has ended (0: none to watch).
wait_line() { # file pattern count timeout_s pid
    local deadline=$((SECONDS + $4))
    while (($(grep -c "$2" "$1" 2>/dev/null || true) < $3)); do
        if (($5)) && ! kill -0 "$5" 2>/dev/null; then
            (($(grep -c "$2" "$1" 2>/dev/null || true) >= $3)) && return 0
            return 1
        fi
        ((SECONDS < deadline)) || return 1
        sleep 0.01
    done
}

# The X server and the page server each report what they bound (a display number, a port)
# once they are listening; both are started first and then waited for with a deadline.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_line "$work/display" '^[0-9][0-9]*$' 1 15 "${pids[-1]}" || { echo "startup.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

node "$root/bench/startup.server.mjs" "$root/build/page" >"$work/server.out" &
pids+=($!)
wait_line "$work/server.out" '^PORT [0-9][0-9]*$' 1 15 "${pids[-1]}" || {
    echo "startup.sh: the page server did not start" >&2
    exit 1
}
port=$(sed -n 's/^PORT //p' "$work/server.out")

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


# CPU time (user + system) a process tree has used so far, in ms: on a busy machine it moves
# far less than the time on the clock, so it tells builds apart where the clock cannot.
cpu_ms() {
    local total=0 pid ticks hz
    hz=$(getconf CLK_TCK)
    for pid in $(descendants "$1"); do
        ticks=$(awk '{ sub(/^.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$pid/stat" 2>/dev/null || echo 0)
        total=$((total + ${ticks:-0}))
    done
    echo $((total * 1000 / hz))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2] + a[NR/2+1]) / 2)}'; }

# One start of a probe build: "ms PSS-MiB CPU-ms" on stdout. Arguments after the build go to the probe.
host_run() { # probe args…
    local out=$work/host.out start pid ready kids
    : >"$out"
    start=$(now_ms)
    "$1" --ready --timeout 60 "${@:2}" >"$out" 2>/dev/null &
    pid=$!
    wait_line "$out" '^READY ' 1 60 "$pid" || { kill "$pid" 2>/dev/null; echo "host never drew its first view" >&2; return 1; }
    ready=$(sed -n 's/^READY //p' "$out" | head -n1)
    echo "$((ready - start)) $(pss_mib "$pid") $(cpu_ms "$pid")"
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

browser_run() {
    local before start pid ready profile kids
    before=$(grep -c '^READY ' "$work/server.out" || true)
    profile=$(mktemp -d "$work/chromium.XXXXXX")
    start=$(now_ms)
    setsid "$chromium" --app="http://127.0.0.1:$port/home.html" --user-data-dir="$profile" \
        --no-first-run --disable-background-networking --disable-component-update --disable-sync \
        --no-sandbox --window-size=1280,800 >/dev/null 2>&1 &
    pid=$!
    wait_line "$work/server.out" '^READY ' $((before + 1)) 60 "$pid" || {
        kill -- -"$pid" 2>/dev/null
        echo "chromium never drew" >&2
        return 1
    }
    ready=$(grep '^READY ' "$work/server.out" | tail -n1 | cut -d' ' -f2)
    echo "$((ready - start)) $(pss_mib "$pid") $(cpu_ms "$pid")"
    kids=$(descendants "$pid")
    kill -- -"$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    settle $kids
}

# The page's own marks in one start of the host: "name ms-after-exec" lines.
marks_run() {
    local start
    start=$(now_ms)
    "$probe" --page-script "$root/bench/startup.marks.js" --scenario "$root/bench/startup.report.js" --timeout 60 \
        2>/dev/null | sed -n 's/^RESULT //p' | node -e '
            let s = "";
            process.stdin.on("data", (d) => (s += d)).on("end", () => {
                const r = JSON.parse(JSON.parse(s));
                const shift = r.origin - Number(process.argv[1]);
                console.log(`exec → page time origin ${Math.round(shift)}`);
                for (const [k, v] of Object.entries(r.marks)) if (v !== null) console.log(`${k} ${Math.round(v + shift)}`);
            });' "$start"
}

# The contenders, in the order they take turns: name and command.
names=("Lumeo Dravo (WebKit)" "host, trivial page")
commands=("host_run $probe" "host_run $probe --fixture-page")
if [[ -n $probe_b ]]; then
    IFS=: read -ra others <<<"$probe_b"
    for b in "${others[@]}"; do
        names+=("$(basename "$b") (WebKit)")
        commands+=("host_run $b")
    done
fi
if [[ -x $chromium ]]; then
    names+=("Chromium app mode")
    commands+=("browser_run")
fi

declare -A times mems cpus
for ((c = 0; c < ${#names[@]}; c++)); do ${commands[c]} >/dev/null; done # warm-up: file cache, first-run folders
for ((i = 0; i < runs; i++)); do
    for ((c = 0; c < ${#names[@]}; c++)); do
        line=$(${commands[c]}) || line="NaN NaN NaN"
        read -r t m u <<<"$line"
        times[$c]+="$t "
        mems[$c]+="$m "
        cpus[$c]+="$u "
    done
done

med() { tr ' ' '\n' | grep -v '^$' | grep -v NaN | median; }
printf '%-24s %12s %10s %10s   %s\n' "start-up to first view" "median (ms)" "PSS (MiB)" "CPU (ms)" "runs (ms), in turn"
for ((c = 0; c < ${#names[@]}; c++)); do
    printf '%-24s %12s %10s %10s   %s\n' "${names[c]}" "$(med <<<"${times[$c]}")" "$(med <<<"${mems[$c]}")" \
        "$(med <<<"${cpus[$c]}")" "${times[$c]}"
done
h=$(med <<<"${times[0]}")
t=$(med <<<"${times[1]}")
echo "the page over a trivial page (medians): $((h - t)) ms"
hu=$(med <<<"${cpus[0]}")
echo "the page over a trivial page (CPU medians): $((hu - $(med <<<"${cpus[1]}"))) ms"
for ((c = 2; c < ${#names[@]}; c++)); do
    [[ ${names[c]} == "Chromium app mode" ]] && continue
    awk -v a="$h" -v b="$(med <<<"${times[$c]}")" -v ua="$hu" -v ub="$(med <<<"${cpus[$c]}")" -v n="${names[c]% (WebKit)}" \
        'BEGIN { printf "ratio %s / host: time %.2f (%+d ms), CPU %.2f (%+d ms)\n", n, b / a, b - a, ub / ua, ub - ua }'
done
if [[ -x $chromium ]]; then
    last=$((${#names[@]} - 1))
    c_ms=$(med <<<"${times[$last]}")
    read -ra hs <<<"${times[0]}"
    read -ra cs <<<"${times[$last]}"
    below=0
    for ((i = 0; i < runs; i++)); do [[ ${hs[i]} != NaN && ${cs[i]} != NaN ]] && ((hs[i] < cs[i])) && below=$((below + 1)); done
    awk -v h="$h" -v c="$c_ms" -v hm="$(med <<<"${mems[0]}")" -v cm="$(med <<<"${mems[$last]}")" \
        -v hu="$hu" -v cu="$(med <<<"${cpus[$last]}")" \
        'BEGIN { printf "ratio host/chromium: time %.2f, memory %.2f, CPU %.2f\n", h / c, hm / cm, hu / cu }'
    echo "host below Chromium in $below of $runs turns"
else
    echo "Chromium not found at $chromium: no comparison"
fi
echo "goal: host median <= 500 ms and below Chromium app mode in every run"

if $marks; then
    echo
    echo "where the host's start goes (medians of $runs starts, ms after exec; page marks from bench/startup.marks.js)"
    for ((i = 0; i < runs; i++)); do marks_run; done >"$work/marks"
    awk '{ v = $NF; $NF = ""; sub(/ $/, ""); n[$0]++; x[$0, n[$0]] = v; if (!($0 in o)) o[$0] = ++k; }
        END {
            for (m in n) {
                c = n[m]; for (i = 1; i <= c; i++) a[i] = x[m, i];
                for (i = 1; i <= c; i++) for (j = i + 1; j <= c; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t; }
                printf "%8d  %s\n", a[int((c + 1) / 2)], m;
            }
        }' "$work/marks" | sort -n
fi
