#!/usr/bin/env bash
# Shared set-up of ./play and ./test: installs the Debian packages the build needs, then
# configures and builds the optimised build. Quick when nothing changed.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
    cmake g++ make pkg-config
    libsdl2-dev libsdl2-image-dev
    libstb-dev fonts-dejavu-core nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev clang-format
)
preset="${TRACEBLADE_PRESET:-default}"
# clang only for the fuzz targets: the game, its tests and ./play build with g++ alone.
if [[ "$preset" == "fuzz" ]]; then
    packages+=(clang libclang-rt-dev)
fi
# The browser build and its tests: Debian's Emscripten, Chromium (the test drives it) and
# the tools that cut the page's font and draw its icons.
if [[ "${TRACEBLADE_WITH_WEB:-1}" == "1" ]]; then
    packages+=(emscripten nodejs chromium python3-fonttools librsvg2-bin)
    # Some Node.js packages carry npm themselves; Debian's own nodejs needs it beside.
    command -v npm >/dev/null 2>&1 || packages+=(npm)
fi
# The plotting tool only for the difficulty report.
if [[ "${TRACEBLADE_WITH_REPORT:-}" == "1" ]]; then
    packages+=(gnuplot-nox)
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "traceblade: installing missing packages: ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    elif command -v sudo >/dev/null 2>&1 && { [[ "${CI:-}" != "true" ]] || sudo -n true 2>/dev/null; }; then
        # In CI nothing may prompt: sudo is used only when it needs no password.
        sudo_cmd=(sudo)
        [[ "${CI:-}" == "true" ]] && sudo_cmd=(sudo -n)
        "${sudo_cmd[@]}" apt-get update -qq
        "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    else
        echo "traceblade: these Debian packages are missing and cannot be installed without root:" >&2
        echo "    ${missing[*]}" >&2
        echo "install them with: sudo apt-get install ${missing[*]}" >&2
        exit 1
    fi
fi

# --install-only: the packages are there; the caller builds what it needs itself.
if [[ "${1:-}" == "--install-only" ]]; then
    exit 0
fi

cd "$here"
if [[ ! -f "build/$preset/CMakeCache.txt" ]]; then
    echo "traceblade: configuring and building for the first time (a minute or two)..."
    cmake --preset "$preset" >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
# Quiet when all is well; the whole build output when it is not.
log="build/$preset/build.log"
if ! cmake --build --preset "$preset" -j "$jobs" "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "traceblade: the build failed (output above, also in $log)" >&2
    exit 1
fi
