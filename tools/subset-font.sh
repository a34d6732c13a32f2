#!/usr/bin/env bash
# Cuts a font down to the characters the game can show, for the web page to ship:
#     tools/subset-font.sh /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf DejaVuSans.ttf
# Keeps printable ASCII, Latin-1, the replacement mark (shown for bytes that are no UTF-8) and
# every other character written in src/ and content/, with the kerning the rasteriser reads.
# Needs pyftsubset from Debian's python3-fonttools.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if (($# != 2)); then
    echo "usage: tools/subset-font.sh IN.ttf OUT.ttf" >&2
    exit 2
fi
in="$1"
out="$2"
if [[ ! -f "$in" || ! -r "$in" ]]; then
    echo "traceblade: cannot read the font $in" >&2
    exit 1
fi

# pyftsubset itself, or the module behind it (Debian ships the command in a separate package).
subset=()
if command -v pyftsubset >/dev/null 2>&1; then
    subset=(pyftsubset)
else
    for py in python3 /usr/bin/python3; do
        if command -v "$py" >/dev/null 2>&1 && "$py" -c 'import fontTools.subset' 2>/dev/null; then
            subset=("$py" -m fontTools.subset)
            break
        fi
    done
fi
if ((${#subset[@]} == 0)); then
    echo "traceblade: pyftsubset is missing; install it with: sudo apt-get install python3-fonttools" >&2
    exit 1
fi

# The characters past ASCII that the game's sources and content hold, as U+XXXX.
extra=$(
    find "$here/src" "$here/content" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.json' \) \
        -print0 |
        xargs -0 cat |
        LC_ALL=C.UTF-8 perl -CS -ne 'print join("\n", map { sprintf("U+%04X", ord) } /[^\x00-\x7F]/g), "\n" if /[^\x00-\x7F]/' |
        sort -u | paste -sd, -
)
unicodes="U+0020-007E,U+00A0-00FF,U+FFFD${extra:+,$extra}"

# Written beside the target and moved into place: the result is whole or not there at all.
tmp="$(mktemp "$(dirname "$out")/.subset-XXXXXX.ttf")"
trap 'rm -f "$tmp"' EXIT
"${subset[@]}" "$in" --output-file="$tmp" --unicodes="$unicodes" \
    --layout-features='kern' --notdef-outline --no-hinting --name-IDs='*'
mv "$tmp" "$out"
trap - EXIT

size_in=$(stat -c %s "$in")
size_out=$(stat -c %s "$out")
echo "$out: $size_out bytes (from $size_in bytes, $((size_out * 100 / size_in))%); characters: $unicodes"
