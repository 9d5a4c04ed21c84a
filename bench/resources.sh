#!/usr/bin/env bash
# Measures what the running program costs: resident memory after start and after a hundred
# application switches (target: under 60 MB), and CPU time while idle for a minute (only the
# permission poll and the tap watchdog should run). Runs on a private headless desktop with a
# temporary HOME, like scripts/run --tour.
# Usage: bench/resources.sh [build-dir]   (OVRIK_BENCH_IDLE_SECONDS changes the idle minute)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
idle=${OVRIK_BENCH_IDLE_SECONDS:-60}
scripts/build "$dir" >/dev/null
exe=$PWD/$dir/src/ovrik

. bench/desktop_session.sh
desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
start_xterms 2
"$exe" >"$work/ovrik.log" 2>&1 &
ovrik_pid=$!
stop_at_end $ovrik_pid
wait_ready 1

rss_mb() { awk '/^VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$ovrik_pid/status"; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$ovrik_pid/stat"; }

echo "resident memory after start:          $(rss_mb) MB"
for _ in $(seq 1 100); do
  xdotool key alt+t
  sleep 0.05
done
sleep 1
after=$(rss_mb)
echo "resident memory after 100 switches:   $after MB (target under 60 MB)"

hz=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep "$idle"
used=$(( $(cpu_ticks) - before ))
echo "CPU time while idle for ${idle} s:      $(awk -v t="$used" -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }') s"
kill -0 "$ovrik_pid" 2>/dev/null || { echo "resources: the program ended early" >&2; cat "$work/ovrik.log" >&2; exit 1; }
