#!/usr/bin/env bash
# Runs every benchmark in turn; each prints its own figures and asserts nothing.
set -uo pipefail
cd "$(dirname "$0")/.."
node scripts/build-page.mjs
for b in bench/*.bench.mjs bench/library-search.mjs; do
  [[ -f $b ]] || continue
  echo "== $b"
  node "$b" || echo "($b failed)"
done
if [[ -x build/lumeo-dravo ]]; then echo "== bench/startup.sh"; bash bench/startup.sh || echo "(startup failed)"; fi
