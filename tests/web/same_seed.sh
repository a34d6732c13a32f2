#!/usr/bin/env bash
# The same seed plays the same campaign natively and in WebAssembly: the random numbers, the
# float text of recordings and the game's logic agree across the two standard libraries.
# Usage: same_seed.sh NATIVE_PROGRAM NODE_SCRIPT CONTENT_DIR
set -euo pipefail
native="$1" wasm="$2" content="$3"
if [[ ! -f "$wasm" ]]; then
    echo "missing $wasm: build the browser build first (tools/build-web.sh; ./test does)" >&2
    exit 1
fi
scratch="$(mktemp -d "${TMPDIR:-/tmp}/traceblade-same-seed.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
status=0
for run in "5 average" "11 poor"; do
    read -r seed skill <<<"$run"
    # The last line times the run; everything above it is the game's own.
    "$native" --campaign --seed "$seed" --autoplay="$skill" --content "$content" \
        --data-dir "$scratch/native-$seed" 2>/dev/null | sed '$d' >"$scratch/native-$seed.txt" || true
    node --no-experimental-fetch "$wasm" --campaign --seed "$seed" --autoplay="$skill" \
        --content "$content" --data-dir "$scratch/wasm-$seed" 2>/dev/null |
        sed '$d' >"$scratch/wasm-$seed.txt" || true
    if [[ ! -s "$scratch/native-$seed.txt" ]]; then
        echo "seed $seed ($skill): the native campaign printed no table" >&2
        status=1
    elif ! diff -u "$scratch/native-$seed.txt" "$scratch/wasm-$seed.txt"; then
        echo "seed $seed ($skill): the WebAssembly campaign differs from the native one" >&2
        status=1
    else
        echo "seed $seed ($skill): $(wc -l <"$scratch/native-$seed.txt") lines alike"
    fi
done
exit "$status"
