#!/usr/bin/env bash
# Fails when a C++ file of the host is not laid out as .clang-format says; names each such file.
# Fix them with: clang-format -i <file>...
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format-cpp: clang-format is not installed" >&2; exit 2; }
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
    'host/*.cc' 'host/*.h' 'host/*.cpp' 'host/*.hpp')
((${#files[@]})) || { echo "check-format-cpp: no host sources found" >&2; exit 2; }
bad=()
for f in "${files[@]}"; do
    [[ -f $f ]] || continue
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if ((${#bad[@]})); then
    echo "C++ files not formatted (clang-format -i to fix):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
fi
echo "C++ format: ${#files[@]} files checked, all formatted"
