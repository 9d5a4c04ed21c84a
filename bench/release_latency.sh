#!/usr/bin/env bash
# From the modifier's release to the chosen window being active, for the program's App Switcher
# and Debian's alttab on the same desktop in the same run, measured the same way from outside:
# bench/desktop_driver presses the chord through XTest, holds the modifier, lets it go and times
# until _NET_ACTIVE_WINDOW names another window, heard as a property change on the root (it asks
# the server nothing while it waits). As a floor, the same for a bare _NET_ACTIVE_WINDOW request
# another client sends, which is the window manager's own part of any activation. A private Xvfb +
# openbox display with 20 xterm windows on the first desktop, and optionally many windows of
# another application spread over the four desktops; several builds can be measured side by side.
# Usage: bench/release_latency.sh [build-dir...]        (default: build)
# Environment: OVRIK_BENCH_OTHER_WINDOWS (0), OVRIK_BENCH_CYCLES (40), OVRIK_BENCH_HOLD_MS (300),
# OVRIK_XSESSION_WM (openbox).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop_session.sh
need_builds release_latency "$@"
others=${OVRIK_BENCH_OTHER_WINDOWS:-0}
cycles=${OVRIK_BENCH_CYCLES:-40}
hold_ms=${OVRIK_BENCH_HOLD_MS:-300}
terminals=20
driver=${dirs[0]}/bench/desktop_driver
[ -x "$driver" ] || { echo "release_latency: no $driver (build the desktop_driver target)" >&2; exit 1; }

desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false, "hud-display-delay-ms": 0 },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON

start_xterms "$terminals"
if [ "$others" -gt 0 ]; then
  "$driver" hold "$others" foreign Foreign 4 &
  stop_at_end $!
  for _ in $(seq 1 900); do
    [ "$(xprop -root _NET_CLIENT_LIST | tr ',' '\n' | grep -c 0x)" -ge $((terminals + others)) ] && break
    sleep 0.2
  done
fi
wmctrl -s 0

# Median and 90th percentile of the milliseconds on stdin, one a line.
summary() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { printf "%16s %16s", "-", "-"; exit }
    printf "%16.1f %16.1f", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[int(0.9 * (NR - 1)) + 1] }'
}

printf '%s xterm windows and %s other windows; ms from the release, %s cycles\n' "$terminals" "$others" "$cycles"
printf '%-36s %16s %16s\n' "" median p90
printf '%-36s %s\n' "bare _NET_ACTIVE_WINDOW request" "$("$driver" activate xterm "$cycles" | summary)"
for d in "${dirs[@]}"; do
  start_program ovrik "$d/src/ovrik"
  wait_ready
  "$driver" switch Alt_L t "$hold_ms" 2 >/dev/null || true # the first chord after start may be missed
  printf '%-36s %s\n' "ovrik ($d)" "$("$driver" switch Alt_L t "$hold_ms" "$cycles" | summary)"
  kill "$running"
  wait "$running" 2>/dev/null || true
done
if start_peer; then
  sleep 2
  "$driver" switch Alt_L grave "$hold_ms" 2 >/dev/null || true
  printf '%-36s %s\n' "alttab" "$("$driver" switch Alt_L grave "$hold_ms" "$cycles" | summary)"
  kill "$running"
fi
