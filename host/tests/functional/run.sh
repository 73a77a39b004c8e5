#!/usr/bin/env bash
# One functional case of the host: the real executable (or the probe built from the same code)
# in a private X server with a throw-away home, XDG folders and a fake default URL handler.
#
#   LUMEO_APP=... LUMEO_PROBE=... LUMEO_X11_CLOSE=... LUMEO_FIXTURES=... run.sh CASE
set -euo pipefail

case_name=${1:?usage: run.sh CASE}
: "${LUMEO_APP:?}" "${LUMEO_PROBE:?}" "${LUMEO_X11_CLOSE:?}" "${LUMEO_FIXTURES:?}"

# The one case with a session bus runs itself again inside a private one.
if [[ $case_name == instances-bus && -z ${LUMEO_UNDER_BUS:-} ]]; then
    exec env LUMEO_UNDER_BUS=1 dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d /tmp/lumeo-func.XXXXXX)
pids=()
mounted=
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [[ -z $mounted ]] || umount "$mounted" 2>/dev/null || umount -l "$mounted" 2>/dev/null || true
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
# No session bus unless the case asks for one: an address that leads nowhere also keeps GLib
# from starting a bus of its own, and the app from meeting the developer's running instance.
[[ -n ${LUMEO_UNDER_BUS:-} ]] || export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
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
    wait_until 15 bash -c "(( \$(find '$opened' -type f | wc -l) >= $want ))" ||
        fail "handler saw $(opened_count) of $want launches"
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

# Visible main windows (and dialogs, which carry the same title).
titled() { xdotool search --onlyvisible --name '^Lumeo Dravo$' 2>/dev/null || true; }
count_titled() { [[ $(titled | wc -l) -eq $1 ]]; }
is_dialog() { xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_DIALOG; }
dialog_window() {
    local w
    for w in $(titled); do is_dialog "$w" && { echo "$w"; return 0; }; done
    return 1
}
main_window() {
    local w
    for w in $(titled); do is_dialog "$w" || { echo "$w"; return 0; }; done
    return 1
}
has_dialog() { dialog_window >/dev/null; }
# What a query prints, retried briefly: a window search can fail while other windows come and go.
found() {
    local i out
    for i in $(seq 50); do
        out=$("$@") && [[ -n $out ]] && { echo "$out"; return 0; }
        sleep 0.1
    done
    return 1
}
no_dialog() { ! dialog_window >/dev/null; }
close_all_titled() {
    local w
    for w in $(titled); do "$LUMEO_X11_CLOSE" "$w"; done
}
# Waits for process $1 to end and checks its exit code is $2.
expect_exit() {
    local pid=$1 want=$2 status=0
    wait_until 30 bash -c "! kill -0 $pid 2>/dev/null" || fail "process $pid still running"
    wait "$pid" || status=$?
    ((status == want)) || fail "exit code $status, expected $want"
}

# A second start opens a second main window in the first process and ends with 0 itself.
second_start() {
    local want=$1 status=0
    shift
    timeout 30 "$@" >>"$work/later.out" 2>>"$work/later.err" || status=$?
    ((status == 0)) || fail "a later start exited with $status"
    wait_until 30 count_titled "$want" || fail "$(titled | wc -l) windows, expected $want"
}
windows_belong_to() {
    local w pid
    for w in $(titled); do
        pid=$(xdotool getwindowpid "$w")
        [[ $pid == "$1" ]] || fail "window $w belongs to process $pid, not $1"
    done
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
    # The mail address was set by script, not by a person's click: it stays unopened.
    expect_opened "$web/unreachable" "https://example.org/popup" "$web/navigated"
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
    run_probe download '["LumeoArchive.Lumeo","LumeoArchive (1).Lumeo",true,""]' \
        --expect-downloads 1
    grep -qx "DOWNLOADED $downloads/LumeoArchive (1).Lumeo" "$work/download.out" ||
        fail "unexpected destination: $(grep DOWNLOAD "$work/download.out")"
    [[ $(cat "$downloads/LumeoArchive.Lumeo") == "older archive" ]] || fail "existing file overwritten"
    [[ $(cat "$downloads/LumeoArchive (1).Lumeo") == "new archive" ]] || fail "wrong content"
    ;;
download-failed)
    start_x
    # The download folder cannot be made: a file stands where it should be.
    rmdir "$downloads" && printf 'in the way' >"$downloads"
    run_probe download '["LumeoArchive.Lumeo","",false,"the download folder cannot be written"]'
    grep -q '^DOWNLOAD-FAILED ' "$work/download.out" || fail "no failure seen by the host"
    ;;
download-full | download-readonly)
    start_x
    # The download folder is a small file system of its own: filled to the last byte, or read-only.
    # Mounting needs root (as the tests run here); a case that cannot set up its folder fails.
    if [[ $case_name == download-full ]]; then
        mount -t tmpfs -o size=64k tmpfs "$downloads" || fail "cannot mount a small file system"
        mounted=$downloads
        dd if=/dev/zero of="$downloads/filler" bs=4k 2>/dev/null || true
        expected='["LumeoArchive.Lumeo","LumeoArchive.Lumeo",false,"no space left in the download folder"]'
    else
        mount -t tmpfs -o size=64k,ro tmpfs "$downloads" || fail "cannot mount a small file system"
        mounted=$downloads
        # Found unwritable before anything is written: no file name was given out.
        expected='["LumeoArchive.Lumeo","",false,"the download folder cannot be written"]'
    fi
    run_probe download "$expected"
    grep -q '^DOWNLOAD-FAILED ' "$work/download.out" || fail "no failure seen by the host"
    ;;
instances | instances-bus)
    start_x
    if [[ $case_name == instances ]]; then
        # No runtime folder either: the per-user fallback under the temporary folder serves.
        unset XDG_RUNTIME_DIR
        export TMPDIR=$work/tmp
        mkdir -p "$TMPDIR"
        folder=$TMPDIR/com.lumeo.dravo-$(id -u)
    else
        folder=$XDG_RUNTIME_DIR/com.lumeo.dravo
    fi
    "$LUMEO_APP" >"$work/app.out" 2>"$work/app.err" &
    app=$!
    pids+=($app)
    wait_until 30 count_titled 1 || fail "no first window"
    second_start 2 "$LUMEO_APP"
    if [[ $case_name == instances-bus ]]; then
        dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:com.lumeo.dravo | grep -q 'boolean true' ||
            fail "com.lumeo.dravo is not on the session bus"
        # A start that sees no bus still finds the running process.
        second_start 3 env DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$LUMEO_APP"
    fi
    [[ $(stat -c %a "$folder") == 700 && -S $folder/instance.socket ]] ||
        fail "no private instance folder with a socket at $folder"
    windows_belong_to "$app"
    for w in $(titled); do
        geometry=$(xwininfo -id "$w")
        grep -q 'Width: 1280$' <<<"$geometry" && grep -q 'Height: 800$' <<<"$geometry" ||
            fail "a window's inner size is not 1280x800"
    done
    close_all_titled
    expect_exit "$app" 0
    [[ ! -e $folder/instance.socket ]] || fail "socket left behind"
    if [[ $case_name == instances ]]; then
        # A process killed outright leaves its socket, but neither it nor the engine's helpers
        # still hold the lock: the next start is a first start again.
        "$LUMEO_APP" >"$work/killed.out" 2>"$work/killed.err" &
        killed=$!
        pids+=($killed)
        wait_until 30 count_titled 1 || fail "no window before the kill"
        kill -KILL "$killed"
        wait_until 15 count_titled 0 || fail "the killed process's window stayed"
        "$LUMEO_APP" >"$work/after.out" 2>"$work/after.err" &
        after=$!
        pids+=($after)
        wait_until 30 count_titled 1 || fail "no window after a killed instance: $(cat "$work/after.err")"
        windows_belong_to "$after"
        close_all_titled
        expect_exit "$after" 0
    fi
    ;;
private-folder)
    start_x
    # A lock folder others could enter or replace is refused, with one line and code 101.
    unset XDG_RUNTIME_DIR
    export TMPDIR=$work/tmp
    folder=$TMPDIR/com.lumeo.dravo-$(id -u)
    mkdir -p "$TMPDIR" "$work/elsewhere"
    for make_folder in "mkdir -m 755 $folder" "ln -s $work/elsewhere $folder"; do
        rm -rf "$folder"
        $make_folder
        status=0
        timeout 30 "$LUMEO_APP" >"$work/app.out" 2>"$work/app.err" || status=$?
        ((status == 101)) || fail "exit code $status with an unsafe lock folder ($make_folder)"
        grep -q 'is not a private folder' "$work/app.err" || fail "no reason given"
        (($(wc -l <"$work/app.err") == 1)) || fail "more than one line on stderr"
    done
    ;;
shared)
    start_x
    "$LUMEO_PROBE" --fixture-page --unique --each-window --stay --timeout 90 \
        --scenario "$LUMEO_FIXTURES/shared-write.js" --scenario "$LUMEO_FIXTURES/shared-read.js" \
        >"$work/shared.out" 2>"$work/shared.err" &
    probe=$!
    pids+=($probe)
    wait_until 30 count_titled 1 || fail "no first window"
    second_start 2 "$LUMEO_PROBE" --fixture-page --unique
    windows_belong_to "$probe"
    wait_until 40 bash -c "(( \$(grep -c '^RESULT ' '$work/shared.out') == 2 ))" ||
        fail "scenarios did not both answer"
    results=$(sed -n 's/^RESULT //p' "$work/shared.out" | sort | paste -sd'|')
    [[ $results == '"window 1 heard: window 2 found written in window 1"|"window 2 found: written in window 1"' ]] ||
        fail "windows did not share their store: $results"
    close_all_titled
    expect_exit "$probe" 0
    ;;
handover)
    start_x
    "$LUMEO_PROBE" --fixture-page --scenario "$LUMEO_FIXTURES/handover.js" --stay --timeout 90 \
        >"$work/handover.out" 2>"$work/handover.err" &
    pids+=($!)
    wait_until 30 grep -qx 'RESULT "ready"' "$work/handover.out" || fail "scenario not ready"
    wait_until 15 xdotool search --onlyvisible --name '^Stored page$' >/dev/null || fail "no child"
    child=$(xdotool search --onlyvisible --name '^Stored page$' | head -n1)
    main=$(found main_window) || fail "no main window"
    # Apart, so each click lands on the window meant.
    xdotool windowmove "$child" 700 450
    sleep 0.5
    for y in 50 150 250; do xdotool mousemove --window "$child" 100 $y click 1; sleep 0.3; done
    # Clicked by a person, yet refused: a header field the mail program must not get.
    xdotool mousemove --window "$main" 100 50 click 1
    sleep 0.3
    # The sentinel: an ordinary mail link clicked in the main window does reach the handler.
    xdotool mousemove --window "$main" 100 150 click 1
    expect_opened "mailto:ok@example.org?subject=report"
    sleep 1
    expect_opened "mailto:ok@example.org?subject=report"
    ;;
dialogs)
    start_x
    "$LUMEO_PROBE" --fixture-page --scenario "$LUMEO_FIXTURES/dialogs.js" --stay --timeout 90 \
        >"$work/dialogs.out" 2>"$work/dialogs.err" &
    probe=$!
    pids+=($probe)
    wait_until 30 grep -qx 'RESULT "ready"' "$work/dialogs.out" || fail "scenario not ready"
    wait_until 15 has_dialog || fail "no alert titled Lumeo Dravo"
    "$LUMEO_X11_CLOSE" "$(found dialog_window)"
    wait_until 15 no_dialog || fail "the alert did not go"
    main=$(found main_window) || fail "no main window"
    # The engine asks before unload only on a page a person has used.
    xdotool mousemove --window "$main" 600 500 click 1
    "$LUMEO_X11_CLOSE" "$main"
    wait_until 15 has_dialog || fail "closing did not ask the page's question"
    grep -qx 'DIALOG Lumeo Dravo: Archive Saved' "$work/dialogs.out" || fail "alert text lost"
    grep -qx 'DIALOG Lumeo Dravo: The draft has changes that were not exported. Close anyway?' \
        "$work/dialogs.out" || fail "the page's question was not shown as written"
    # Dismissed: the answer is to stay.
    "$LUMEO_X11_CLOSE" "$(found dialog_window)"
    wait_until 15 no_dialog || fail "the question did not go"
    sleep 0.5
    kill -0 "$probe" 2>/dev/null || fail "ended although told to stay"
    found main_window >/dev/null || fail "main window gone although told to stay"
    xdotool mousemove --window "$main" 600 500 click 1
    "$LUMEO_X11_CLOSE" "$main"
    wait_until 15 has_dialog ||
        fail "closing did not ask again (probe $(kill -0 "$probe" 2>/dev/null && echo running || echo ended), $(titled | wc -l) windows)"
    dialog=$(found dialog_window) || fail "the dialog went away"
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    # "Leave Page" is the right-hand button of the two along the bottom.
    xdotool mousemove --window "$dialog" $((WIDTH * 3 / 4)) $((HEIGHT - 20)) click 1
    expect_exit "$probe" 0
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
