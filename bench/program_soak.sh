#!/bin/bash
# The real program for an hour (or the minutes given) on a virtual X server: three virtual
# instruments (detector types 1, 3 and 5) at their shortest integration time, a history run of
# three integrals (one per instrument, shown over a minute) with its charts, saving every scan with
# "Create Backup File". The resident memory is sampled every minute; at the end the run is left by
# Exit, the file's rows of each function are counted (to compare with the scan counters of the
# main window, kept as a picture), the ".bak" is compared with the file, and the program is closed.
#
# Usage: bench/program_soak.sh [minutes = 60] [display = :17] [folder = /tmp/quintelle-soak]
# In the background: nohup nice bench/program_soak.sh 60 :17 > soak.log 2>&1 &
# Needs Xvfb (started on the display when no server answers there), xdotool and ImageMagick's
# import; the program is build/app/quintelle beside bench/, or $QUINTELLE.
set -euo pipefail

minutes=${1:-60}
display=${2:-:17}
folder=${3:-/tmp/quintelle-soak}
root=$(cd "$(dirname "$0")/.." && pwd)
program=${QUINTELLE:-$root/build/app/quintelle}
export DISPLAY=$display

server=
if ! xdotool getdisplaygeometry > /dev/null 2>&1; then
    Xvfb "$display" -screen 0 1280x800x24 > /dev/null 2>&1 &
    server=$!
    sleep 2
fi
program_pid=
finish() {
    [ -n "$program_pid" ] && kill "$program_pid" 2> /dev/null || true
    [ -n "$server" ] && kill "$server" 2> /dev/null || true
}
trap finish EXIT

rm -rf "$folder"
mkdir -p "$folder/data"
cd "$folder"
cat > kr4107-virtual.ini << 'EOF'
[A]
Serial=SOAK1
Name=Type one
DetectorType=1
SyncRole=1

[B]
Serial=SOAK3
Name=Type three
DetectorType=3

[C]
Serial=SOAK5
Name=Type five
DetectorType=5
EOF
# "hcf.ini": F1 .. F3 integrals over 400 .. 600 nm in scope mode on channels 0 .. 2, shown over 1
# minute; F4 .. F8 off; saved every scan to data/History.dat, with graphics and the backup.
{
    echo "-1"
    for f in 0 1 2 3 4 5 6 7; do
        if [ $f -lt 3 ]; then type=1; channel=$f; else type=0; channel=0; fi
        printf '%s\n' $type 0 $channel 400 600 1 "" 0 0 1 1 0 4100 0 0
    done
    printf '%s\n' 1 0 "$folder/data/History.dat" 0 1
} | sed 's/$/\r/' > hcf.ini

nice "$program" > program.log 2>&1 &
program_pid=$!
xdotool search --sync --onlyvisible --name '^Quintelle ' > /dev/null
sleep 3

# The shortest integration time on every channel: "0" with "to All" is limited to each detector's
# shortest, which a message tells once.
xdotool mousemove 170 61 click --repeat 3 1
xdotool key ctrl+a
xdotool type 0
xdotool key Tab
sleep 1
xdotool key Return
sleep 1
# Start, then Application > History > Start Measuring.
xdotool mousemove 29 35 click 1
sleep 2
xdotool mousemove 170 9 click 1
sleep 1
xdotool mousemove 182 30
sleep 1
xdotool mousemove 510 52 click 1
sleep 5
import -window root start.png
[ -s data/History.dat ] || { echo "the run did not start (see $folder/start.png)"; exit 1; }

# Each minute: the resident memory, the file's size, and the program's CPU seconds in that minute.
echo "minute  resident MB  file MB  CPU s"
samples=()
ticks=$(getconf CLK_TCK)
cpu_before=0
for ((m = 0; m <= minutes; m++)); do
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$program_pid/status")
    size=$(stat -c %s data/History.dat)
    cpu=$(awk '{print $14 + $15}' "/proc/$program_pid/stat")
    samples+=("$rss")
    awk -v m="$m" -v r="$rss" -v s="$size" -v c=$((cpu - cpu_before)) -v t="$ticks" \
        'BEGIN { printf "%6d  %11.1f  %7.1f  %5.1f\n", m, r / 1024, s / 1048576, c / t }'
    cpu_before=$cpu
    if [ "$m" -lt "$minutes" ]; then sleep 60; fi
done
first=$((${#samples[@]} > 31 ? ${#samples[@]} - 31 : 0))
printf '%s\n' "${samples[@]:first}" | awk 'NR == 1 { lo = hi = $1 } { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
    END { printf "resident memory over the last %d samples: %.1f to %.1f MB, %.1f MB apart\n", NR, lo / 1024, hi / 1024, (hi - lo) / 1024 }'

# Exit on the run's window; the main window's counters, then the rows of each function.
xdotool mousemove 22 14 click 1
sleep 3
import -window root -crop 860x60+0+643 counters.png
echo "rows of F1 F2 F3 (the counters of channels 1 2 3 are in $folder/counters.png):"
tail -n +37 data/History.dat | awk '{
    for (k = 0; k < 3; k++) if (substr($0, 27 + 10 * k, 10) ~ /[^ \r]/) n[k]++
} END { print n[0] + 0, n[1] + 0, n[2] + 0 }'
cmp -s data/History.dat data/History.bak && echo "History.bak equals History.dat" || echo "History.bak DIFFERS"
