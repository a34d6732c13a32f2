#!/usr/bin/env bash
# ./play --web: builds the browser build and serves it on the loopback address.
# Arguments: an optional port (default 8080; 0 picks a free one).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
port="${1:-8080}"
if [[ ! "$port" =~ ^[0-9]{1,5}$ ]]; then
    echo "traceblade: --web takes a port number, not \"$port\"" >&2
    exit 2
fi
"$here/tools/build-web.sh"
echo "traceblade: serving the game; open the address below (Ctrl+C stops)" >&2
echo "traceblade: it listens on this machine only; a phone on USB reaches it through a forwarded port (adb reverse tcp:PORT tcp:PORT, see the README)" >&2
exec node "$here/tools/web-server.mjs" "$here/build/web/page" "$port"
