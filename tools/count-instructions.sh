#!/bin/sh
# Instruction counts of the simulation, which a shared machine does not disturb (wall time it
# does). Runs under callgrind (Debian's valgrind):
#
#   tools/count-instructions.sh [BUILD_DIR]
#
# prints the instructions of an idle menu frame with 2 and with 256 enemies in the level, what
# one idle enemy adds to a frame, the instructions of the whole command starting the practice
# scene, the menu and a boss level (1 frame each, exit included), and those of a whole expert
# campaign with its game seconds. BUILD_DIR defaults to build/default (built with its benchmarks).
set -eu
build=${1:-build/default}
bench=$build/bench/bench_idle_enemies
game=$build/traceblade
for f in "$bench" "$game"; do
    [ -x "$f" ] || { echo "count-instructions: $f is missing; build first" >&2; exit 1; }
done
command -v valgrind >/dev/null || { echo "count-instructions: valgrind is not installed" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
frames=200

# Ir of exactly the frames stepped by idle_frames().
count_frames() {
    TB_COUNT_FRAMES=$frames TB_COUNT_ENEMIES=$1 valgrind --tool=callgrind \
        --callgrind-out-file="$out/enemies$1" --collect-atstart=no \
        --toggle-collect='*idle_frames*' "$bench" 2>/dev/null
    sed -n 's/^summary: //p' "$out/enemies$1"
}
few=$(count_frames 2)
many=$(count_frames 256)
echo "idle frame, 2 enemies:    $((few / frames)) instructions"
echo "idle frame, 256 enemies:  $((many / frames)) instructions"
echo "per idle enemy per frame: $(((many - few) / frames / 254)) instructions"

# The whole command, from its first instruction to its exit, on a fresh data directory.
count_start() {
    name=$1
    shift
    rm -rf "$out/data"
    valgrind --tool=callgrind --callgrind-out-file="$out/start-$name" "$game" --headless \
        --frames 1 --data-dir "$out/data" "$@" >/dev/null 2>&1
    sed -n 's/^summary: //p' "$out/start-$name"
}
echo "practice start:           $(count_start practice --practice 0148,2478) instructions"
echo "menu start:               $(count_start menu) instructions"
echo "boss level start:         $(count_start level --level 1:5) instructions"

valgrind --tool=callgrind --callgrind-out-file="$out/campaign" "$game" --campaign \
    --autoplay=expert >"$out/campaign.txt" 2>/dev/null
echo "expert campaign:          $(sed -n 's/^summary: //p' "$out/campaign") instructions," \
    "$(sed -n 's/.* \([0-9.]*\) game s in .*/\1/p' "$out/campaign.txt") game seconds"
