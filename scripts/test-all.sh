#!/usr/bin/env bash
# Runs every test layer as its own step, so a failure names its layer, and
# ends with one line summing them: "N passed, N failed, K flaky". In CI a failed
# test gets one more run; one that passes only then is counted as flaky, not as
# passed, and named above the closing line: a flaky test is a fault to fix.
set -uo pipefail
cd "$(dirname "$0")/.."
export NO_AT_BRIDGE=1

total_pass=0; total_fail=0; total_flaky=0; failed_layers=(); flaky_tests=()
logdir=build/test-logs; mkdir -p "$logdir"

count() { # layer log exit-code
  local layer=$1 log=$2 rc=$3 pass=0 fail=0 flaky=0 line
  case $layer in
    host-unit|host-functional)
      line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
      if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        fail=${BASH_REMATCH[1]}; pass=$((BASH_REMATCH[2] - fail)); fi ;;
    workspace-unit)
      pass=$(grep -E '^# pass [0-9]+' "$log" | tail -1 | awk '{print $3}'); pass=${pass:-0}
      fail=$(grep -E '^# fail [0-9]+' "$log" | tail -1 | awk '{print $3}'); fail=${fail:-0} ;;
    end-to-end)
      pass=$(grep -E '^ +[0-9]+ passed' "$log" | tail -1 | awk '{print $1}'); pass=${pass:-0}
      fail=$(grep -E '^ +[0-9]+ failed' "$log" | awk '{s+=$1} END {print s+0}')
      flaky=$(grep -E '^ +[0-9]+ flaky' "$log" | awk '{s+=$1} END {print s+0}') ;;
    real-engine)
      line=$(grep -E '^Real-engine journeys: [0-9]+ passed, [0-9]+ failed, [0-9]+ flaky' "$log" | tail -1)
      if [[ $line =~ ([0-9]+)\ passed,\ ([0-9]+)\ failed,\ ([0-9]+)\ flaky ]]; then
        pass=${BASH_REMATCH[1]}; fail=${BASH_REMATCH[2]}; flaky=${BASH_REMATCH[3]}; fi ;;
  esac
  # Every layer names a test that passed only on its retry: on a "FLAKY: name" line, or (the
  # end-to-end runner) indented under its "N flaky" line.
  local names
  mapfile -t names < <(awk -v layer="$layer" '
    /^FLAKY: / { sub(/^FLAKY: /, ""); print layer ": " $0; next }
    /^ +[0-9]+ flaky$/ { under = 1; next }
    under && /^    / { sub(/^ +/, ""); print layer ": " $0; next }
    { under = 0 }' "$log")
  # CTest counts a retried pass among its passes.
  if [[ $layer == host-* ]]; then flaky=${#names[@]}; pass=$((pass - flaky)); fi
  flaky_tests+=("${names[@]}")
  # A layer that broke before reporting still counts as a failure.
  if [[ $rc -ne 0 && $fail -eq 0 ]]; then fail=1; fi
  total_pass=$((total_pass + pass)); total_fail=$((total_fail + fail)); total_flaky=$((total_flaky + flaky))
  [[ $rc -ne 0 ]] && failed_layers+=("$layer")
  echo "== $layer: $pass passed, $fail failed, $flaky flaky"
}

check() { # name command...: a check counts as one test, passed or failed
  local name=$1 rc; shift
  echo "== $name"
  "$@" 2>&1 | tee "$logdir/$name.log"; rc=${PIPESTATUS[0]}
  if [[ $rc -eq 0 ]]; then total_pass=$((total_pass + 1)); echo "== $name: 1 passed, 0 failed, 0 flaky"
  else total_fail=$((total_fail + 1)); failed_layers+=("$name"); echo "== $name: 0 passed, 1 failed, 0 flaky"; fi
}

run_layer() { # name command...
  local name=$1; shift
  echo "== $name"
  "$@" 2>&1 | tee "$logdir/$name.log"
  count "$name" "$logdir/$name.log" "${PIPESTATUS[0]}"
}

check typecheck npm run --silent typecheck
check lint npm run --silent lint
check format-ts npm run --silent format:check
if [[ -x scripts/check-format-cpp.sh ]]; then check format-cpp bash scripts/check-format-cpp.sh; fi
run_layer host-unit ctest --test-dir build/cmake -L unit --output-on-failure
run_layer workspace-unit npm run --silent test:unit
run_layer host-functional bash scripts/ctest-layer.sh functional
check package bash packaging/test-deb.sh
run_layer end-to-end npm run --silent test:e2e
run_layer real-engine npm run --silent test:webkit

if ((${#failed_layers[@]})); then echo "Failed layers: ${failed_layers[*]}"; fi
if ((${#flaky_tests[@]})); then
  echo "Flaky (passed only on their retry; a fault to fix):"
  printf '  %s\n' "${flaky_tests[@]}"
fi
echo "$total_pass passed, $total_fail failed, $total_flaky flaky"
[[ $total_fail -eq 0 && ${#failed_layers[@]} -eq 0 ]]
