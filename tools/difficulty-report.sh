#!/usr/bin/env bash
# The difficulty report: each skill preset plays the campaign headless over several seeds, and
# one chart shows per level the chance of winning a try and the game time a won try takes.
#   tools/difficulty-report.sh [OUT.png [SEEDS]]     (default difficulty.png, 8 seeds)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-difficulty.png}"
seeds="${2:-8}"
if ! [[ "$seeds" =~ ^[0-9]+$ ]] || ((seeds < 1 || seeds > 1000)); then
    echo "traceblade: the number of seeds must be 1 to 1000, got '$seeds'" >&2
    exit 2
fi
TRACEBLADE_WITH_REPORT=1 "$here/tools/setup.sh"
bin="$here/build/default/traceblade"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

presets=(expert average poor)
for preset in "${presets[@]}"; do
    for ((seed = 1; seed <= seeds; ++seed)); do
        # A campaign with a lost level exits 1: that is the data here, not a failure.
        status=0
        "$bin" --campaign --autoplay="$preset" --seed "$seed" --csv "$work/$preset-$seed.csv" \
            >/dev/null || status=$?
        ((status <= 1)) || exit "$status"
    done
done

# One row per level: its name, then per preset the share of tries won and the mean seconds of
# a won try ("-" when none was won).
awk -F, -v presets="${presets[*]}" '
    FNR == 1 { split(FILENAME, parts, "/"); split(parts[length(parts)], name, "-"); p = name[1]; next }
    $3 == 1 {
        key = $1 ":" $2
        if (!(key in seen)) { seen[key] = 1; order[++n] = key }
        tries[p, key] += $5; wins[p, key] += $4
        if ($4 == 1) { secs[p, key] += $6; won[p, key] += 1 }
    }
    END {
        np = split(presets, ps, " ")
        for (i = 1; i <= n; ++i) {
            k = order[i]; line = i " " k
            for (j = 1; j <= np; ++j) line = line " " (tries[ps[j], k] ? wins[ps[j], k] / tries[ps[j], k] : 0)
            for (j = 1; j <= np; ++j) line = line " " (won[ps[j], k] ? secs[ps[j], k] / won[ps[j], k] : "-")
            print line
        }
    }' "$work"/*.csv >"$work/levels.dat"

gnuplot <<PLOT
set terminal pngcairo size 1100,800 font "DejaVu Sans,12"
set output "$out"
set datafile missing "-"
set multiplot layout 2,1 title "traceblade difficulty: $seeds seeds per skill"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.85 border -1
set boxwidth 0.9
set yrange [0:1.05]
set ylabel "tries won"
set format y "%.0f%%"
set ytics ("0%%" 0, "25%%" 0.25, "50%%" 0.5, "75%%" 0.75, "100%%" 1)
set key outside right top
set grid ytics
# Thirty levels: the labels stand on end so they never run into each other.
set xtics rotate by 90 right font ",10"
plot "$work/levels.dat" using 3:xtic(2) title "expert" lc rgb "#2a9d55", \
     "" using 4 title "average" lc rgb "#f0a020", \
     "" using 5 title "poor" lc rgb "#d03030"
unset style
set style data linespoints
set autoscale y
set yrange [0:*]
set format y "%g"
set ytics auto
set ylabel "game seconds of a won try"
set xlabel "chapter:level"
plot "$work/levels.dat" using 1:6:xtic(2) title "expert" lw 2 pt 7 lc rgb "#2a9d55", \
     "" using 1:7 title "average" lw 2 pt 7 lc rgb "#f0a020", \
     "" using 1:8 title "poor" lw 2 pt 7 lc rgb "#d03030"
unset multiplot
PLOT
echo "traceblade: wrote $out"
