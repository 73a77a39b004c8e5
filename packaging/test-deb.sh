#!/usr/bin/env bash
# The Debian package as a desktop meets it: builds it (packaging/build-deb.sh, lintian included),
# unpacks it into a throw-away root (never the machine's own), checks that its files are where the
# desktop looks for them, finds its entry and icons through GLib and GTK with only that root on the
# data path, and starts the installed executable from the entry under a private Xvfb until its
# window is drawn.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$root_dir"

work=$(mktemp -d /tmp/lumeo-deb.XXXXXX)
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
    echo "FAIL [package]: $*" >&2
    for f in "$work"/*.err; do [[ -s $f ]] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }; done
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

bash packaging/build-deb.sh
debs=(build/lumeo-dravo_*.deb)
((${#debs[@]} == 1)) && [[ -f ${debs[0]} ]] || fail "expected one build/lumeo-dravo_*.deb, found: ${debs[*]}"
deb=${debs[0]}

# --- the package's fields and files -----------------------------------------------------------
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libwebkit2gtk-4.1-0 libgtk-3-0 libbrotli1 libc6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib (read from the linked libraries): $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share
[[ -x $root/usr/bin/lumeo-dravo ]] || fail "no executable /usr/bin/lumeo-dravo"
for f in applications/com.lumeo.dravo.desktop metainfo/com.lumeo.dravo.metainfo.xml \
    man/man1/lumeo-dravo.1.gz doc/lumeo-dravo/copyright doc/lumeo-dravo/bundled-libraries.txt \
    doc/lumeo-dravo/changelog.gz icons/hicolor/scalable/apps/com.lumeo.dravo.svg; do
    [[ -s $share/$f ]] || fail "no /usr/share/$f"
done
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do
    icon=$share/icons/hicolor/${size}x${size}/apps/com.lumeo.dravo.png
    [[ $(identify -format '%wx%h' "$icon" 2>/dev/null) == "${size}x${size}" ]] || fail "$icon is not a ${size}x${size} picture"
done
desktop-file-validate "$share/applications/com.lumeo.dravo.desktop" || fail "the installed desktop entry is not valid"
# The metainfo together with the desktop entry and icons it names.
appstreamcli validate-tree --no-net "$root" >"$work/validate-tree.err" 2>&1 || fail "appstreamcli validate-tree failed"
zcat "$share/man/man1/lumeo-dravo.1.gz" | grep -q '^\.SH NAME' || fail "the manual page has no NAME section"
grep -q '^License: AGPL-3+$' "$share/doc/lumeo-dravo/copyright" || fail "the copyright file states no AGPL-3+ licence"

# --- a private desktop session ----------------------------------------------------------------
export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache XDG_CONFIG_HOME=$HOME/.config
export XDG_RUNTIME_DIR=$work/run
# The unpacked root first on the data and program paths, as a desktop sees an installed package;
# the machine's /usr/share after it holds the hicolor theme's index, as on any desktop.
export XDG_DATA_DIRS=$share:/usr/share PATH=$root/usr/bin:/usr/bin:/bin
# No session bus: an address that leads nowhere keeps the app from meeting a running instance.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
export NO_AT_BRIDGE=1 GTK_A11Y=none MESA_SHADER_CACHE_DISABLE=true
mkdir -p "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
pids+=($!)
wait_until 15 grep -q '^[0-9]' "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY

# The application list and icon theme a GTK desktop builds from the data path: the entry is
# listed, shown, named, resolves its command to the unpacked executable and its icon to the
# unpacked hicolor files at every size.
python3 - "$root" "${sizes[@]}" >"$work/lookup.out" 2>"$work/lookup.err" <<'EOF' || fail "the desktop does not find the entry or its icon"
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gio, GLib, Gtk

root, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
entry_id = "com.lumeo.dravo.desktop"
listed = [a for a in Gio.AppInfo.get_all() if a.get_id() == entry_id]
assert listed, f"{entry_id} is not in the application list"
info = listed[0]
assert info.get_filename().startswith(root + "/"), info.get_filename()
assert info.should_show(), "the entry is hidden"
assert info.get_name() == "Lumeo Dravo", info.get_name()
program = GLib.find_program_in_path(info.get_executable())
assert program == root + "/usr/bin/lumeo-dravo", program
theme = Gtk.IconTheme.get_default()
for size in sizes:
    found = theme.lookup_by_gicon(info.get_icon(), size, Gtk.IconLookupFlags.NO_SVG)
    assert found, f"no icon at {size}"
    want = f"{root}/usr/share/icons/hicolor/{size}x{size}/apps/"
    assert found.get_filename().startswith(want), f"{size}: {found.get_filename()}"
# A size with no picture of its own is drawn from the scalable icon.
found = theme.lookup_by_gicon(info.get_icon(), 96, 0)
assert found and found.get_filename().endswith("/scalable/apps/com.lumeo.dravo.svg"), "no scalable icon"
print(program)
EOF
program=$(tail -n1 "$work/lookup.out")

# --- the installed executable draws its window ------------------------------------------------
"$program" >"$work/app.out" 2>"$work/app.err" &
app=$!
pids+=($app)
window=""
find_window() {
    kill -0 "$app" 2>/dev/null || fail "lumeo-dravo exited before showing its window"
    window=$(xdotool search --onlyvisible --name '^Lumeo Dravo$' 2>/dev/null | head -n1 || true)
    [[ -n $window ]]
}
wait_until 30 find_window || fail "no window titled Lumeo Dravo"
# Served and painted: the window stops being a single flat colour.
painted() {
    local colours
    colours=$(import -silent -window "$window" "$work/shot.png" 2>/dev/null &&
        convert "$work/shot.png" -format '%k' info: 2>/dev/null) || return 1
    ((colours > 20))
}
wait_until 60 painted || fail "the window was never painted"
cp "$work/shot.png" build/package-screenshot.png
kill "$app"
wait "$app" 2>/dev/null || true
echo "package: $deb installs its files where the desktop looks, and its executable draws its window (build/package-screenshot.png)"
