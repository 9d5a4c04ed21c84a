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
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(build)
holds=${OVRIK_BENCH_HOLDS:-15}
hold_ms=${OVRIK_BENCH_HOLD_MS:-500}
for d in "${dirs[@]}"; do
  [ -x "$d/src/ovrik" ] || { echo "overlay_frames: no program at $d/src/ovrik (build it first)" >&2; exit 1; }
done
peer=$(command -v alttab || true)
driver=${dirs[0]}/bench/desktop_driver
[ -x "$driver" ] || { echo "overlay_frames: no $driver (build the desktop_driver target)" >&2; exit 1; }

work=$(mktemp -d)
pidfile=$work/xsession.pids
running=
xterm_pids=()
holder=
cleanup() {
  [ -n "$running" ] && kill "$running" 2>/dev/null || true
  for pid in "${xterm_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -f "$pidfile" ] && kill $(cat "$pidfile") 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. bench/private_home.sh
private_home "$work"
cat >"$XDG_CONFIG_HOME/ovrik/config.json" <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false, "hud-display-delay-ms": 0 },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
. bench/terminal_desktop.sh
terminal_desktop "$pidfile" 20 "$driver"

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
  "$d/src/ovrik" >"$work/ovrik.log" 2>&1 &
  running=$!
  for _ in $(seq 1 150); do
    ls "$XDG_RUNTIME_DIR"/ovrik* >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 3
  probe t ovrik "ovrik ($d)"
  kill "$running"
  wait "$running" 2>/dev/null || true
  running=
done
if [ -n "$peer" ]; then
  # openbox keeps Alt+Tab for itself: the peer switches on Alt+grave.
  "$peer" -w 1 -kk grave >"$work/alttab.log" 2>&1 &
  running=$!
  sleep 2
  probe grave alttab alttab
  kill "$running"
  running=
else
  echo "alttab is not installed (apt-get install alttab): no peer figure" >&2
fi
