#!/usr/bin/env bash
# From the press of the App Switcher chord to its overlay's first frame on the screen, and to the
# first frame in which its rows can be read, with `hud-display-delay-ms` 0, against Debian's
# alttab on the same desktop in the same run, measured from outside on the X server's clock by
# `bench/desktop_driver frames` (damage reported on the root, the screen's pixels read where the
# overlay is). A private Xvfb + openbox display with 20 xterm windows, with xcompmgr when
# OVRIK_XSESSION_COMPOSITOR=1; several builds can be measured side by side. Prints the median and
# the range over the holds.
# Usage: bench/overlay_frames.sh [build-dir...]        (default: build)
# Environment: OVRIK_BENCH_HOLDS (15), OVRIK_BENCH_HOLD_MS (500), OVRIK_XSESSION_COMPOSITOR.
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop_session.sh
need_builds overlay_frames "$@"
holds=${OVRIK_BENCH_HOLDS:-15}
hold_ms=${OVRIK_BENCH_HOLD_MS:-500}
driver=${dirs[0]}/bench/desktop_driver
[ -x "$driver" ] || { echo "overlay_frames: no $driver (build the desktop_driver target)" >&2; exit 1; }

desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false, "hud-display-delay-ms": 0 },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
start_xterms 20

# Median (min–max) of a column of the probe's lines.
summary() {
  awk -v c="$1" 'NR > 1 && $c != "-" { print $c }' "$2" | sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { printf "%16s", "-"; exit }
    printf "%16s", sprintf("%.1f (%d-%d)", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2, v[1], v[NR]) }'
}
# The first hold only finds the overlay; it is not counted.
probe() {
  "$driver" frames Alt_L "$1" "$hold_ms" $((holds + 1)) "$2" >"$work/frames" || true
  printf '%-36s %s %s\n' "$3" "$(summary 1 "$work/frames")" "$(summary 2 "$work/frames")"
}

printf 'ms from the press (server time), median (range) of %s holds, compositor: %s\n' "$holds" \
  "$([ "${OVRIK_XSESSION_COMPOSITOR:-0}" = 1 ] && echo xcompmgr || echo none)"
printf '%-36s %16s %16s\n' program "first frame" "rows readable"
for d in "${dirs[@]}"; do
  start_program ovrik "$d/src/ovrik"
  wait_ready
  probe t ovrik "ovrik ($d)"
  kill "$running"
  wait "$running" 2>/dev/null || true
done
if start_peer; then
  sleep 2
  probe grave alttab alttab
  kill "$running"
fi
