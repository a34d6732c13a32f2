#!/usr/bin/env bash
# The command links no window library: headless, offscreen, campaign and check runs load
# none. A run that opens a window is the window's program's, started in the command's place:
# what it says and its exit status reach the caller unchanged, and a missing window's program
# is one clear line.
# Usage: window_program.sh COMMAND WINDOW_PROGRAM CONTENT_DIR
set -uo pipefail
command="$1" window="$2" content="$3"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/traceblade-window-program.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
status=0
fail() {
    echo "$1" >&2
    status=1
}

# Nothing of SDL, the display servers or GL, directly or through another library.
if ! libs="$(ldd "$command")"; then
    fail "ldd cannot read $command"
elif grep -Ei 'sdl|x11|xcb|wayland|libgl|egl|vulkan|drm|asound|pulse' <<<"$libs"; then
    fail "the command loads a window library (above)"
fi
# Read whole first: grep -q stops at its match, and under pipefail ldd's broken pipe would
# count as a failure.
window_libs="$(ldd "$window" 2>&1 || true)"
if ! grep -q SDL2 <<<"$window_libs"; then
    fail "the window's program does not link SDL: the test sees the wrong files"
fi

# No display: the command and the window's program say the same and end the same.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy)
"${no_display[@]}" "$command" --content "$content" --data-dir "$scratch/a" --frames 5 \
    >"$scratch/command.out" 2>"$scratch/command.err"
command_status=$?
"${no_display[@]}" "$window" --content "$content" --data-dir "$scratch/b" --frames 5 \
    >"$scratch/window.out" 2>"$scratch/window.err"
window_status=$?
if [[ $command_status -ne 1 || $window_status -ne 1 ]]; then
    fail "no display: the command ended $command_status, the window's program $window_status (1 expected)"
fi
grep -q "no display to open a window on" "$scratch/command.err" ||
    fail "no display: the command did not say so: $(cat "$scratch/command.err")"
diff -u "$scratch/window.err" "$scratch/command.err" ||
    fail "no display: the command's message differs from the window's program's"
[[ ! -s "$scratch/command.out" ]] || fail "no display: the command printed on standard output"

# A bad command line is still the command's own: the window's program is not needed for it.
mkdir -p "$scratch/alone"
cp "$command" "$scratch/alone/traceblade"
"$scratch/alone/traceblade" --frames x >/dev/null 2>"$scratch/bad.err"
bad_status=$?
[[ $bad_status -eq 2 ]] || fail "a bad command line ended $bad_status, not 2"
# Without the window's program beside it, a window run says what is missing.
"${no_display[@]}" "$scratch/alone/traceblade" --data-dir "$scratch/c" >/dev/null \
    2>"$scratch/missing.err"
missing_status=$?
[[ $missing_status -eq 1 ]] || fail "no window's program: ended $missing_status, not 1"
grep -q "cannot start the window's program .*traceblade-window" "$scratch/missing.err" ||
    fail "no window's program: not said: $(cat "$scratch/missing.err")"
# And the runs that open no window work without it.
"$scratch/alone/traceblade" --headless --frames 3 --content "$content" --data-dir "$scratch/d" \
    2>/dev/null || fail "a headless run needed the window's program"
"$scratch/alone/traceblade" --screenshot "$scratch/shot.png" --content "$content" \
    --data-dir "$scratch/e" 2>/dev/null || fail "an offscreen run needed the window's program"
[[ -s "$scratch/shot.png" ]] || fail "no picture written"
exit $status
