#!/usr/bin/env bash
# Runs every benchmark in bench/ in turn; each prints its own figures and asserts nothing.
# A benchmark that fails is named at the end and the others still run.
#
# Every bench/*.mjs and bench/*.ts is a benchmark except the shared pieces: harness.mjs, the
# scripts bundled into the page (*.page.ts), corpora (*.corpus.ts), reference forms
# (*.reference.ts) and servers (*.server.mjs). startup.sh needs the host's test build.
set -uo pipefail
cd "$(dirname "$0")/.."
node scripts/build-page.mjs || exit 1

failed=()
run() { # name command…
  echo
  echo "== $1"
  local t0=$SECONDS
  "${@:2}" || failed+=("$1")
  echo "($1: $((SECONDS - t0)) s)"
}

for b in bench/*.mjs bench/*.ts; do
  case $b in
    bench/harness.mjs | *.server.mjs | *.page.ts | *.corpus.ts | *.reference.ts) continue ;;
    *.ts) run "$b" node --import tsx "$b" ;;
    *) run "$b" node "$b" ;;
  esac
done
run bench/startup.sh bash bench/startup.sh

echo
if ((${#failed[@]})); then
  echo "failed: ${failed[*]}"
else
  echo "every benchmark ran"
fi
((${#failed[@]} == 0))
