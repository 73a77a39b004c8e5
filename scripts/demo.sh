#!/usr/bin/env bash
# Starts the fake services and the app (its test build, which can be pointed at
# them) with a small sample library in a throw-away data folder, so search, the
# library and every view can be tried without a network. Ctrl-C ends it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
probe=$root/build/cmake/host/tests/lumeo-dravo-probe
[[ -x $probe ]] || probe=$(find "$root/build/cmake" -name lumeo-dravo-probe -type f -perm -u+x | head -n1)
[[ -x ${probe:-} ]] || { echo "demo.sh: the test build is missing; run 'make demo'" >&2; exit 1; }
port=${DEMO_PORT:-4790}
tmp=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'echo; echo "Stopping the demo."; exit 0' INT TERM

PORT=$port node "$root/tests/fakes/server.mjs" >"$tmp/fakes.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.2; done

base="http://127.0.0.1:$port/t/demo"
cat >"$tmp/settings.js" <<JS
window.__LUMEO_SETTINGS__ = {
  semanticScholar: '$base/s2', crossref: '$base/crossref', duckduckgo: '$base/ddg',
  relay1: '$base/relay1', relay2: '$base/relay2',
};
JS
cp "$root/scripts/demo-library.js" "$tmp/seed.js"

mkdir -p "$tmp/data" "$tmp/cache" "$tmp/config" "$tmp/runtime" "$tmp/Downloads"
chmod 700 "$tmp/runtime"
export XDG_DATA_HOME=$tmp/data XDG_CACHE_HOME=$tmp/cache XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/runtime
export XDG_DOWNLOAD_DIR=$tmp/Downloads NO_AT_BRIDGE=1

echo "Demo: fake services on 127.0.0.1:$port, library in $tmp/data (removed at the end)."
args=(--page-script "$tmp/settings.js" --scenario "$tmp/seed.js" --stay --timeout 86400)
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    "$probe" "${args[@]}" &
else
    echo "No display found: the demo runs inside a virtual X server (Xvfb), which nobody can see."
    xvfb-run -a "$probe" "${args[@]}" &
fi
pids+=($!)
wait "${pids[-1]}"
