#!/usr/bin/env bash
# What the running program costs on a private Xvfb + openbox desktop with a temporary HOME:
# the time from its launch to the first chord that works (five launches), the CPU time it spends
# while windows are created, and the share of a core it takes while one window is retitled
# 500 times a second, and (with strace) how many times it writes to a socket while idle for
# 30 s. bench/desktop_driver does the driving and the measuring.
# Usage: bench/desktop_load.sh [build-dir] [window counts...]   (default: 320 700)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(320 700)
scripts/build "$dir" >/dev/null
exe=$PWD/$dir/src/ovrik
driver=$PWD/$dir/bench/desktop_driver

. bench/desktop_session.sh
desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": {
    "Target": { "bundle-id": "benchtarget", "shortcut": ["option", "t"] },
    "Load": { "bundle-id": "benchload", "shortcut": ["option", "l"] }
  }
}
JSON

launches=()
for _ in 1 2 3 4 5; do
  ms=$("$driver" startup "$exe" 2>>"$work/ovrik.log") || { cat "$work/ovrik.log" >&2; exit 1; }
  launches+=("$ms")
done
echo "launch to first working chord (ms):   ${launches[*]}"

"$exe" >>"$work/ovrik.log" 2>&1 &
ovrik_pid=$!
stop_at_end $ovrik_pid
wait_ready 1
if command -v strace >/dev/null; then
  sleep 2
  timeout 30 strace -f -qq -e trace=writev,sendmsg -p "$ovrik_pid" -o "$work/idle.trace" || true
  echo "writes to the X server (or any socket) while idle for 30 s: $(grep -cE 'writev|sendmsg' "$work/idle.trace" || true)"
fi
for n in "${counts[@]}"; do
  echo "creating $("$driver" windows "$ovrik_pid" "$n")"
done
echo "$("$driver" retitle "$ovrik_pid" 500 5)"
kill -0 "$ovrik_pid" 2>/dev/null || { echo "desktop_load: the program ended early" >&2; cat "$work/ovrik.log" >&2; exit 1; }
