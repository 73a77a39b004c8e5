#!/usr/bin/env bash
# The users' journeys in the real engine: the host's WebDriver test executable under
# WebKitWebDriver, in a private X server, against the fake services on 127.0.0.1.
#
#   tests/webkit/run.sh [JOURNEY_FILE...]     (default: every tests/webkit/*.journey.ts)
#
# Needs the test build (make host-tests); WEBKIT_PORT picks the fake services' port (4787).
# Nothing here is ever skipped: a missing tool or build is a failure of the layer.
set -uo pipefail
cd "$(dirname "$0")/../.."

app=${LUMEO_WEBDRIVER_APP:-build/cmake/host/tests/lumeo-dravo-webdriver}
port=${WEBKIT_PORT:-4787}
fail() { echo "webkit journeys: $*" >&2; echo "Real-engine journeys: 0 passed, 1 failed, 0 flaky"; exit 1; }
[[ -x $app ]] || fail "no test executable at $app (build it with: make host-tests)"
for tool in WebKitWebDriver Xvfb node; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/bootstrap.sh installs it)"
done

work=$(mktemp -d /tmp/lumeo-webkit.XXXXXX)
pids=()
tests_pid=
cleanup() {
    # The journeys run in their own process group: drivers and hosts left by a broken run go too.
    [[ -n $tests_pid ]] && kill -- "-$tests_pid" 2>/dev/null
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work"; }
}
trap cleanup EXIT

wait_until() {
    local limit=$1 deadline
    shift
    deadline=$((SECONDS + limit))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.2
    done
}

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
pids+=($!)
wait_until 20 grep -qs '^[0-9]' "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.err")"
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY

PORT=$port node tests/fakes/server.mjs >"$work/fakes.log" 2>&1 &
pids+=($!)
fakes_up() {
    node -e "fetch('http://127.0.0.1:$port/__requests/ready').then((r) => process.exit(r.ok ? 0 : 1), () => process.exit(1))"
}
wait_until 20 fakes_up || fail "the fake services did not start on port $port: $(cat "$work/fakes.log")"

journeys=("$@")
((${#journeys[@]})) || journeys=(tests/webkit/*.journey.ts)

export WEBKIT_PORT=$port WEBKIT_WORK=$work LUMEO_WEBDRIVER_APP=$(realpath "$app")
export NO_AT_BRIDGE=1 GTK_A11Y=none MESA_SHADER_CACHE_DISABLE=true

# One journey file at a time, each in its own process group (its driver and host go with it),
# with a time limit, so a hung engine fails its journey instead of the whole run.
run_journey() { # file tap
    setsid timeout -k 10 420 node --import tsx --test \
        --test-reporter=spec --test-reporter-destination=stdout \
        --test-reporter=tap --test-reporter-destination="$2" "$1" &
    tests_pid=$!
    local status=0
    wait "$tests_pid" || status=$?
    kill -- "-$tests_pid" 2>/dev/null
    tests_pid=
    return "$status"
}
tap_count() { grep -E "^# $1 [0-9]+" "$2" 2>/dev/null | tail -1 | awk '{print $3}'; }

passed=0 failed=0 flaky=0 broken=()
for journey in "${journeys[@]}"; do
    name=$(basename "$journey" .journey.ts)
    tap=$work/$name.tap
    run_journey "$journey" "$tap"
    status=$?
    retried=
    # As in the end-to-end layer, CI gives a failed journey one more run; its tests, if they
    # pass then, are counted as flaky (a fault to fix), not as passed.
    if ((status != 0)) && [[ -n ${CI:-} ]]; then
        echo "webkit journeys: $name failed; running it once more"
        run_journey "$journey" "$tap" && { status=0; retried=1; }
    fi
    p=$(tap_count pass "$tap") f=$(tap_count fail "$tap")
    p=${p:-0} f=${f:-0}
    ((status != 0 && f == 0)) && f=1
    if [[ -n $retried ]]; then
        echo "FLAKY: $name"
        flaky=$((flaky + p))
    else
        passed=$((passed + p))
    fi
    failed=$((failed + f))
    ((status == 0)) || broken+=("$name")
done

((${#broken[@]})) && echo "Failed journeys: ${broken[*]}"
echo "Real-engine journeys: $passed passed, $failed failed, $flaky flaky"
((${#broken[@]} == 0))
