#!/usr/bin/env bash
# Runs one CTest label. In CI a failed test gets one more run, as the end-to-end
# layer's do: a test that passes only on that run is named on a "FLAKY:" line (a
# fault to fix, not a pass), and the closing line counts the whole label again.
set -uo pipefail
label=$1
ctest --test-dir build/cmake -L "$label" --output-on-failure
rc=$?
[[ $rc -eq 0 || -z ${CI:-} ]] && exit $rc
total=$(ctest --test-dir build/cmake -L "$label" -N | sed -n 's/^Total Tests: //p')
failed_log=build/cmake/Testing/Temporary/LastTestsFailed.log
# Each line of the log is "NUMBER:NAME".
mapfile -t first < <(cut -d: -f2- "$failed_log" 2>/dev/null)
echo "Retrying the failed $label tests once (CI)."
ctest --test-dir build/cmake -L "$label" --rerun-failed --output-on-failure
rc=$?
still=()
[[ $rc -ne 0 && -f $failed_log ]] && mapfile -t still < <(cut -d: -f2- "$failed_log")
for name in "${first[@]}"; do
  [[ " ${still[*]} " == *" $name "* ]] || echo "FLAKY: $name"
done
echo "$(( (total - ${#still[@]}) * 100 / total ))% tests passed, ${#still[@]} tests failed out of $total"
exit $rc
