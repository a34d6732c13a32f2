#!/usr/bin/env bash
# Builds the browser build into build/web with Debian's Emscripten: the game page (wasm,
# script, data, font) and the Node.js command-line build. Installs what is missing first.
# Nothing is downloaded while building: Emscripten's prebuilt libraries are used as they are.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TRACEBLADE_WITH_WEB=1 "$here/tools/setup.sh" --install-only

out="$here/build/web"
mkdir -p "$out"
# Emscripten's optimiser loads its JavaScript parser from Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
if [[ ! -f "$out/CMakeCache.txt" ]]; then
    echo "traceblade: configuring the browser build (a minute or two the first time)..."
    emcmake cmake -S "$here" -B "$out" -DCMAKE_BUILD_TYPE=Release >"$here/build/web-configure.log" 2>&1 || {
        cat "$here/build/web-configure.log" >&2
        echo "traceblade: configuring the browser build failed" >&2
        exit 1
    }
fi
jobs=${TRACEBLADE_JOBS:-$(nproc 2>/dev/null || echo 2)}
log="$out/build.log"
if ! cmake --build "$out" -j "$jobs" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "traceblade: the browser build failed (output above, also in $log)" >&2
    exit 1
fi
