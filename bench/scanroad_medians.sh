#!/bin/bash
# Runs scanroad_system a number of times and prints, for each load (a time series on its fresh
# output file and on the file grown to 50 MB apart), the processed scans in % of capacity of every
# run and their median.
#
# Usage: bench/scanroad_medians.sh [runs = 3] [seconds = 10] [detector types = 5]
# On two quiet cores: taskset -c 2,3 bench/scanroad_medians.sh 3 10 5
# The program is build/bench/scanroad_system beside bench/, or $SCANROAD.
set -euo pipefail

runs=${1:-3}
seconds=${2:-10}
shift $(($# > 2 ? 2 : $#))
types=("${@:-5}")
root=$(cd "$(dirname "$0")/.." && pwd)
program=${SCANROAD:-$root/build/bench/scanroad_system}

for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs" >&2
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$program" "$seconds" "${types[@]}" 2> /dev/null
done | awk '
    /^detector type/ { sub(/^detector /, ""); sub(/:.*/, ""); load = $0; next }
    /output file/ { split($0, f, " "); load = load (f[3] + 0 > 1 ? ", file grown to 50 MB" : ", fresh file"); next }
    /% of capacity/ {
        match($0, /= [0-9.]+ %/)
        value = substr($0, RSTART + 2, RLENGTH - 4) + 0
        if (!(load in count)) order[++loads] = load
        values[load, ++count[load]] = value
    }
    END {
        for (i = 1; i <= loads; i++) {
            l = order[i]
            n = count[l]
            for (a = 1; a <= n; a++) sorted[a] = values[l, a]
            for (a = 1; a <= n; a++) for (b = a + 1; b <= n; b++)
                if (sorted[b] < sorted[a]) { t = sorted[a]; sorted[a] = sorted[b]; sorted[b] = t }
            median = n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
            line = ""
            for (a = 1; a <= n; a++) line = line sprintf(" %5.1f", values[l, a])
            printf "%-60s%s   median %5.1f %%\n", l, line, median
        }
    }'
