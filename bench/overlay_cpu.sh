#!/usr/bin/env bash
# The CPU time one held App Switcher overlay costs, against Debian's alttab on the same desktop
# in the same run: a private Xvfb + openbox display with 20 xterm windows; each program in turn
# is started, the chord is pressed and its modifier held for a second, then released, and the
# process's CPU time (every thread's time on a CPU, from /proc) is read before the press and a
# second after the release; the median over the repetitions is printed, since other work on the
# machine makes single figures stray. The same for one opening of the search switcher (held open for a
# second, closed with Escape). Several builds of the program can be measured side by side.
# Beyond 20 windows, the others are XTerm windows of one helper client (bench/desktop_driver),
# which the program takes for the same application. With each held overlay the program's
# readings of its window table are counted too (through the property each reading writes), and
# the X server's CPU time over the same span: what a program has the server draw for it is
# not in its own figure.
# Usage: bench/overlay_cpu.sh [build-dir...]        (default: build)
# Environment: OVRIK_BENCH_WINDOWS (20), OVRIK_BENCH_REPEATS (15), OVRIK_BENCH_HOLD_SECONDS (1).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop_session.sh
need_builds overlay_cpu "$@"
windows=${OVRIK_BENCH_WINDOWS:-20}
repeats=${OVRIK_BENCH_REPEATS:-15}
hold=${OVRIK_BENCH_HOLD_SECONDS:-1}
settle=1
driver=${dirs[0]}/bench/desktop_driver
[ -x "$driver" ] || { echo "overlay_cpu: no $driver (build the desktop_driver target)" >&2; exit 1; }

desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON

terminals=$((windows < 20 ? windows : 20))
start_xterms "$terminals"
[ "$windows" -eq "$terminals" ] || hold_windows "$terminals" $((windows - terminals)) xterm XTerm

# Whether the program under test shows a window now (`probe` holds the search terms).
shown() { xdotool search --onlyvisible $probe 2>/dev/null | grep -q .; }

# Holds `modifier` after one press of `key`, releases it, and waits for the program to settle.
hold_chord() {
  xdotool keydown "$1"
  sleep 0.05
  xdotool key "$2"
  sleep "$hold"
  local seen=0
  [ -z "${3:-}" ] || ! shown || seen=1
  xdotool keyup "$1"
  sleep "$settle"
  [ -z "${3:-}" ] || [ $seen = 1 ]
}

open_palette() {
  xdotool key ctrl+alt+space
  sleep "$hold"
  local seen=0
  [ -z "${1:-}" ] || ! shown || seen=1
  xdotool key Escape
  sleep "$settle"
  [ -z "${1:-}" ] || [ $seen = 1 ]
}

# The median milliseconds of CPU of one repetition of `action` (a function name and its key
# arguments); the first runs, until one shows the overlay (a program just started may miss the
# first chord), are not counted.
measure() {
  local pid=$1
  shift
  local tries=0
  until "$@" check; do
    tries=$((tries + 1))
    [ $tries -lt 5 ] || { echo "overlay_cpu: no overlay was shown for $*" >&2; exit 1; }
  done
  local before after spent=() counter serverBefore served=()
  : >"$work/readings"
  for _ in $(seq 1 "$repeats"); do
    "$driver" readings >>"$work/readings" 2>"$work/listening" &
    counter=$!
    for _ in $(seq 1 500); do [ -s "$work/listening" ] && break; sleep 0.02; done
    : >"$work/listening"
    before=$(cpu_ns "$pid")
    serverBefore=$(cpu_ns "$xserver")
    "$@" ""
    after=$(cpu_ns "$pid")
    served+=($(($(cpu_ns "$xserver") - serverBefore)))
    kill -INT "$counter"
    wait "$counter" || true
    spent+=($((after - before)))
  done
  kill -0 "$pid" 2>/dev/null || { echo "overlay_cpu: the program ended early" >&2; exit 1; }
  median_ms "${spent[@]}"
  printf ' '
  median_ms "${served[@]}"
}
median_ms() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2e6 }'
}
# The median count of table readings over the repetitions `measure` last made.
readings() {
  sort -n "$work/readings" | awk '{ v[NR] = $1 } END { printf "%d", v[int((NR + 1) / 2)] }'
}

# The display server is the first process the session started.
read -r xserver _ <"$work/xsession.pids"

printf '%s windows, median CPU ms of %s overlays (the X server'"'"'s over the same spans beside)\n' "$windows" "$repeats"
printf '%-36s %14s %10s %16s %16s %10s\n' program "held overlay" "X server" "table readings" "search opening" "X server"
for d in "${dirs[@]}"; do
  start_program ovrik "$d/src/ovrik"
  probe="--pid $running"
  wait_ready
  out=$(measure "$running" hold_chord alt t)
  read -r held heldServer <<<"$out"
  counted=$(readings)
  out=$(measure "$running" open_palette)
  read -r palette paletteServer <<<"$out"
  printf '%-36s %14s %10s %16s %16s %10s\n' "ovrik ($d)" "$held" "$heldServer" "$counted" "$palette" "$paletteServer"
  kill "$running"
  wait "$running" 2>/dev/null || true
done
if start_peer; then
  probe="--class alttab"
  sleep 2
  out=$(measure "$running" hold_chord alt grave)
  read -r held heldServer <<<"$out"
  printf '%-36s %14s %10s %16s %16s %10s\n' "alttab" "$held" "$heldServer" "-" "-" "-"
  kill "$running"
fi
