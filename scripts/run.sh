#!/usr/bin/env bash
# Starts the built Lumeo Dravo. Without a display it runs inside a private Xvfb, saves a
# screenshot once the Workspace is drawn, and keeps the app running until Ctrl-C.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
app=$root/build/lumeo-dravo
shot=$root/build/screenshot.png
[[ -x $app ]] || { echo "run.sh: $app is missing; run 'make build' first" >&2; exit 1; }

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
    exec "$app"
fi

echo "No display found: starting Lumeo Dravo in a virtual X server (Xvfb)."
command -v Xvfb >/dev/null || { echo "run.sh: Xvfb is not installed (apt-get install xvfb)" >&2; exit 1; }

tmp=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'echo; echo "Stopping."; exit 0' INT TERM

# -displayfd lets Xvfb pick a free display number itself.
Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^[0-9]' "$tmp/display" 2>/dev/null && break; sleep 0.1; done
grep -q '^[0-9]' "$tmp/display" || { echo "run.sh: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$tmp/display")

"$app" &
app_pid=$!
pids+=($app_pid)

# The window counts as drawn once its picture stops being one flat colour and holds steady.
window=""
previous=""
drawn=""
for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || true; echo "run.sh: Lumeo Dravo exited early" >&2; exit 1; }
    [[ -n $window ]] || window=$(xdotool search --onlyvisible --name '^Lumeo Dravo$' 2>/dev/null | head -n1 || true)
    if [[ -n $window ]] && import -silent -window "$window" "$tmp/shot.png" 2>/dev/null; then
        colours=$(convert "$tmp/shot.png" -format '%k' info: 2>/dev/null || echo 0)
        sum=$(md5sum <"$tmp/shot.png")
        if ((colours > 20)) && [[ $sum == "$previous" ]]; then
            drawn=yes
            break
        fi
        previous=$sum
    fi
    sleep 0.2
done
if [[ -n $drawn ]]; then
    cp "$tmp/shot.png" "$shot"
    echo "Screenshot of the Workspace saved to $shot"
else
    import -silent -window "${window:-root}" "$shot" 2>/dev/null || true
    echo "The Workspace did not finish drawing in time; saved what was shown to $shot" >&2
fi
if [[ ${CI:-} == true ]]; then
    echo "CI=true: closing Lumeo Dravo after the screenshot."
    exit 0
fi
echo "Lumeo Dravo keeps running in the virtual display $DISPLAY; press Ctrl-C to stop it."
wait "$app_pid"
