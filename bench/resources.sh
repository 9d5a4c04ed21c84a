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

work=$(mktemp -d)
pidfile=$work/xsession.pids
ovrik_pid=
xterm_pids=()
cleanup() {
  [ -n "$ovrik_pid" ] && kill "$ovrik_pid" 2>/dev/null || true
  for pid in "${xterm_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -f "$pidfile" ] && kill $(cat "$pidfile") 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. bench/private_home.sh
private_home "$work"
cat >"$XDG_CONFIG_HOME/ovrik/config.json" <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
eval "export $(scripts/xsession "$pidfile")"

for title in one two; do
  xterm -T "$title" -e sh -c "exec sleep 100000" &
  xterm_pids+=($!)
done
"$exe" >"$work/ovrik.log" 2>&1 &
ovrik_pid=$!
for _ in $(seq 1 150); do
  ls "$XDG_RUNTIME_DIR"/ovrik* >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1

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
