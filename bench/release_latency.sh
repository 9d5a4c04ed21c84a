#!/usr/bin/env bash
# From the modifier's release to the chosen window being active, for the program's App Switcher
# and Debian's alttab on the same desktop in the same run, measured the same way from outside:
# bench/desktop_driver presses the chord through XTest, holds the modifier, lets it go and times
# until _NET_ACTIVE_WINDOW names another window, heard as a property change on the root (it asks
# the server nothing while it waits). As a floor, the same for a bare _NET_ACTIVE_WINDOW request
# another client sends, which is the window manager's own part of any activation. A private Xvfb +
# openbox display with 20 xterm windows on the first desktop, optionally many more XTerm windows
# of one helper client on that desktop (the same application to the program, so the overlay lists
# them all), and optionally many windows of another application spread over the four desktops;
# optionally busy loops beside it all, as load. Several builds can be measured side by side.
# Usage: bench/release_latency.sh [build-dir...]        (default: build)
# Environment: OVRIK_BENCH_APP_WINDOWS (0: XTerm windows beyond the 20), OVRIK_BENCH_OTHER_WINDOWS
# (0), OVRIK_BENCH_LOAD (0: busy loops while measuring), OVRIK_BENCH_CYCLES (40),
# OVRIK_BENCH_HOLD_MS (300), OVRIK_XSESSION_WM (openbox).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop_session.sh
need_builds release_latency "$@"
others=${OVRIK_BENCH_OTHER_WINDOWS:-0}
app_windows=${OVRIK_BENCH_APP_WINDOWS:-0}
load=${OVRIK_BENCH_LOAD:-0}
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
[ "$app_windows" -eq 0 ] || hold_windows "$terminals" "$app_windows" xterm XTerm
[ "$others" -eq 0 ] || hold_windows $((terminals + app_windows)) "$others" foreign Foreign 4
wmctrl -s 0

# Median and 90th percentile of the milliseconds on stdin, one a line.
summary() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { printf "%16s %16s", "-", "-"; exit }
    printf "%16.1f %16.1f", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[int(0.9 * (NR - 1)) + 1] }'
}

for _ in $(seq 1 "$load"); do
  sh -c 'while :; do :; done' &
  stop_at_end $!
done

printf '%s xterm windows, %s more of XTerm and %s other windows, %s busy loops; ms from the release, %s cycles\n' \
  "$terminals" "$app_windows" "$others" "$load" "$cycles"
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
