#!/usr/bin/env bash
# Runs one CTest label. In CI a failed test gets one more run, as the end-to-end
# layer's do: a pass on that run is reported as flaky, and the closing line
# counts the whole label again.
set -uo pipefail
label=$1
ctest --test-dir build/cmake -L "$label" --output-on-failure
rc=$?
[[ $rc -eq 0 || -z ${CI:-} ]] && exit $rc
total=$(ctest --test-dir build/cmake -L "$label" -N | sed -n 's/^Total Tests: //p')
echo "Retrying the failed $label tests once (CI)."
ctest --test-dir build/cmake -L "$label" --rerun-failed --output-on-failure
rc=$?
failed=0
[[ -f build/cmake/Testing/Temporary/LastTestsFailed.log && $rc -ne 0 ]] && failed=$(wc -l <build/cmake/Testing/Temporary/LastTestsFailed.log)
[[ $rc -eq 0 ]] && echo "flaky: the retried tests passed on their second run"
echo "$(( (total - failed) * 100 / total ))% tests passed, $failed tests failed out of $total"
exit $rc
