#!/usr/bin/env bash
# Runs every libFuzzer target over its seed corpus for SECONDS each (default 20), under the
# address and undefined-behaviour sanitizers; stops at the first target that finds a fault.
# Builds the "fuzz" preset first (installing clang if missing). New inputs found go to
# build/fuzz/corpus/<target>; the seeds in fuzz/corpus/<target> are only read.
#   tools/fuzz.sh            the short run CI makes
#   tools/fuzz.sh 3600       an hour per target
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-20}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "traceblade: usage: tools/fuzz.sh [SECONDS per target]" >&2
    exit 2
fi
TRACEBLADE_PRESET=fuzz "$here/tools/setup.sh"
cd "$here"
for target in controller template tuning preferences input_script json; do
    work="build/fuzz/corpus/$target"
    log="build/fuzz/fuzz_$target.log"
    mkdir -p "$work"
    if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="build/fuzz/" \
        "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "traceblade: fuzz_$target found a fault (above; the input is in build/fuzz/)" >&2
        exit 1
    fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
    echo "traceblade: fuzz_$target: $runs runs in ${seconds} s, no fault"
done
