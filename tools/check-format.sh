#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as the repository's .clang-format says;
# lists the files. Format them with: clang-format -i FILE...
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
if ! command -v clang-format >/dev/null 2>&1; then
    echo "traceblade: clang-format is missing (tools/setup.sh installs it)" >&2
    exit 1
fi
bad=()
while IFS= read -r -d '' f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done < <(git ls-files -z -- '*.cpp' '*.hpp')
if ((${#bad[@]})); then
    echo "traceblade: not formatted (run clang-format -i on them):" >&2
    printf '    %s\n' "${bad[@]}" >&2
    exit 1
fi
