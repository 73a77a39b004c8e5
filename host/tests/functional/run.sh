#!/usr/bin/env bash
# One functional case of the host: the real executable (or the probe built from the same code)
# in a private X server with a throw-away home, XDG folders and a fake default URL handler.
#
#   LUMEO_APP=... LUMEO_PROBE=... LUMEO_X11_CLOSE=... LUMEO_FIXTURES=... run.sh CASE
set -euo pipefail

case_name=${1:?usage: run.sh CASE}
: "${LUMEO_APP:?}" "${LUMEO_PROBE:?}" "${LUMEO_X11_CLOSE:?}" "${LUMEO_FIXTURES:?}"

work=$(mktemp -d /tmp/lumeo-func.XXXXXX)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # WebKit's helper processes may still be winding down and writing.
    rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work" 2>/dev/null; } || true
}
trap cleanup EXIT

fail() {
    echo "FAIL [$case_name]: $*" >&2
    for f in "$work"/*.out "$work"/*.err; do
        [[ -s $f ]] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
    done
    exit 1
}

# Polls a condition for up to $1 seconds; no fixed sleeps, so a loaded machine only waits longer.
wait_until() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# --- private environment ----------------------------------------------------------------------
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache XDG_CONFIG_HOME=$HOME/.config
export XDG_RUNTIME_DIR=$work/run
export NO_AT_BRIDGE=1 GTK_A11Y=none MESA_SHADER_CACHE_DISABLE=true
downloads=$HOME/Fetched
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME" "$downloads"
mkdir -m 700 "$XDG_RUNTIME_DIR"
echo "XDG_DOWNLOAD_DIR=\"\$HOME/Fetched\"" > "$XDG_CONFIG_HOME/user-dirs.dirs"

# Fake default handler: every launch writes its arguments, NUL-terminated, into its own file.
opened=$work/opened
mkdir -p "$opened"
cat > "$work/record-open" <<EOF
#!/bin/sh
printf '%s\0' "\$@" > "$opened/\$(date +%s%N).\$\$"
EOF
chmod +x "$work/record-open"
cat > "$XDG_DATA_HOME/applications/lumeo-test-opener.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Recorder
Exec=$work/record-open %u
NoDisplay=true
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;
EOF
{
    echo "[Default Applications]"
    for s in http https mailto tel; do echo "x-scheme-handler/$s=lumeo-test-opener.desktop"; done
} > "$XDG_CONFIG_HOME/mimeapps.list"

start_x() {
    # -displayfd picks a free display itself, so parallel cases never collide.
    Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
    pids+=($!)
    wait_until 15 grep -q '^[0-9]' "$work/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n1 "$work/display")
    unset WAYLAND_DISPLAY
}

opened_count() { find "$opened" -type f | wc -l; }

# Asserts the handler was launched exactly with these addresses (any order), one argument each.
expect_opened() {
    local want=$#
    wait_until 15 test "$(opened_count)" -ge "$want" || fail "handler saw $(opened_count) of $want launches"
    local expected actual
    expected=$(for a in "$@"; do printf '%s\0' "$a" | od -An -c | tr -s ' \n' ' '; echo; done | sort)
    actual=$(for f in "$opened"/*; do od -An -c "$f" | tr -s ' \n' ' '; echo; done | sort)
    [[ $expected == "$actual" ]] || fail "handler received:
$actual
expected:
$expected"
}

# Runs the probe on its fixture page (PAGE=real for the Workspace) with a scenario file; its
# RESULT line must be the JSON given.
run_probe() {
    local name=$1 expected=$2
    shift 2
    local page=(--fixture-page)
    [[ ${PAGE:-} == real ]] && page=()
    local status=0
    timeout 60 "$LUMEO_PROBE" "${page[@]}" --scenario "$LUMEO_FIXTURES/$name.js" --timeout 40 "$@" \
        >"$work/$name.out" 2>"$work/$name.err" || status=$?
    ((status == 0)) || fail "probe $name exited with $status"
    local result
    result=$(sed -n 's/^RESULT //p' "$work/$name.out" | paste -sd'|')
    [[ $result == "$expected" ]] || fail "scenario $name returned: $result"
}

# --- cases -------------------------------------------------------------------------------------
case $case_name in
window)
    start_x
    "$LUMEO_APP" >"$work/app.out" 2>"$work/app.err" &
    app=$!
    pids+=($app)
    wait_until 20 xdotool search --onlyvisible --name '^Lumeo Dravo$' >/dev/null ||
        fail "no window titled Lumeo Dravo"
    win=$(xdotool search --onlyvisible --name '^Lumeo Dravo$' | head -n1)
    geometry=$(xwininfo -id "$win")
    grep -q 'Width: 1280$' <<<"$geometry" && grep -q 'Height: 800$' <<<"$geometry" ||
        fail "inner size is not 1280x800: $geometry"
    xprop -id "$win" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "no 16x16 window icon"
    # Served and painted: the window stops being a single flat colour.
    painted() {
        local colours
        colours=$(import -silent -window "$win" "$work/shot.png" 2>/dev/null &&
            convert "$work/shot.png" -format '%k' info: 2>/dev/null) || return 1
        ((colours > 20))
    }
    wait_until 30 painted || fail "the page was never painted"
    "$LUMEO_X11_CLOSE" "$win"
    wait_until 15 bash -c "! kill -0 $app 2>/dev/null" || fail "app still running after close"
    status=0
    wait "$app" || status=$?
    ((status == 0)) || fail "exit code $status after close"
    ;;
nodisplay)
    unset DISPLAY WAYLAND_DISPLAY
    status=0
    "$LUMEO_APP" >"$work/app.out" 2>"$work/app.err" || status=$?
    ((status == 101)) || fail "exit code $status without a display"
    grep -q 'failed to run: ' "$work/app.err" || fail "no 'failed to run' message"
    ((0 == $(wc -l <"$work/app.err" | tr -d ' ') - 1)) || fail "more than one line on stderr"
    ;;
open)
    start_x
    # Against the real Workspace page: the bridge must be there for it too.
    PAGE=real run_probe open '[]'
    expect_opened "https://doi.org/10.1000/xyz"
    ;;
refused)
    start_x
    run_probe refused '[]'
    # Only the sentinel sent after the refusals may arrive.
    expect_opened "https://example.org/sentinel"
    ;;
hostile)
    start_x
    run_probe hostile '[]'
    expect_opened "https://example.org/a;b\$(touch /tmp/lumeo-pwned)\`id\`'q'\"d\" e f" \
        "mailto:x@example.org?subject=a b;c&body=\"\$HOME\""
    [[ ! -e /tmp/lumeo-pwned ]] || fail "an address was run by a shell"
    ;;
links)
    start_x
    run_probe links '[]'
    expect_opened "https://example.org/blank-link" "mailto:team@example.org" \
        "https://example.org/sentinel"
    ;;
navigation)
    start_x
    # A local web server: answered pages are refused at the response, dropped connections
    # (an unreachable site) at the failure.
    node -e "require('http').createServer((q, r) =>
            q.url === '/unreachable' ? q.socket.destroy() : r.end('<p>' + q.url))
        .listen(0, '127.0.0.1', function () { console.log(this.address().port); })" \
        >"$work/server.port" 2>"$work/server.err" &
    pids+=($!)
    wait_until 15 grep -q '^[0-9]' "$work/server.port" || fail "no local web server"
    web="http://127.0.0.1:$(head -n1 "$work/server.port")"
    for f in navigation navigation-online; do
        sed "s|@WEB@|$web|g" "$LUMEO_FIXTURES/$f.js" >"$work/$f.js"
    done
    same='["lumeo://app/home.html","same document"]'
    LUMEO_FIXTURES=$work run_probe navigation "\"scheduled\"|$same|\"scheduled\"|$same" \
        --pause 1500 --scenario "$LUMEO_FIXTURES/navigation-check.js" \
        --scenario "$work/navigation-online.js" \
        --scenario "$LUMEO_FIXTURES/navigation-check.js"
    expect_opened "$web/unreachable" "mailto:nav@example.org" \
        "https://example.org/popup" "$web/navigated"
    ;;
storage)
    start_x
    run_probe storage '"stored first"'
    # The second run is killed outright the moment its write transaction has completed.
    "$LUMEO_PROBE" --fixture-page --scenario "$LUMEO_FIXTURES/storage.js" --stay --timeout 40 \
        >"$work/storage-killed.out" 2>"$work/storage-killed.err" &
    probe=$!
    pids+=($probe)
    wait_until 40 grep -q '^RESULT ' "$work/storage-killed.out" || fail "second run never wrote"
    helpers=$(pgrep -P "$probe" || true)
    kill -KILL "$probe"
    grep -qx 'RESULT "found first, stored second"' "$work/storage-killed.out" ||
        fail "second run: $(cat "$work/storage-killed.out")"
    # WebKit's helper processes notice their parent's death by themselves.
    for helper in $helpers; do wait_until 15 bash -c "! kill -0 $helper 2>/dev/null" || true; done
    run_probe storage '"found second"'
    ;;
download)
    start_x
    printf 'older archive' >"$downloads/LumeoArchive.Lumeo"
    run_probe download '[]' --expect-downloads 1
    grep -qx "DOWNLOADED $downloads/LumeoArchive (1).Lumeo" "$work/download.out" ||
        fail "unexpected destination: $(grep DOWNLOAD "$work/download.out")"
    [[ $(cat "$downloads/LumeoArchive.Lumeo") == "older archive" ]] || fail "existing file overwritten"
    [[ $(cat "$downloads/LumeoArchive (1).Lumeo") == "new archive" ]] || fail "wrong content"
    ;;
child)
    start_x
    run_probe child '[]'
    expect_opened "https://example.org/from-window-open"
    ;;
origin)
    start_x
    run_probe origin '[]'
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS [$case_name]"
