#!/usr/bin/env bash
# What a huge themed icon costs the program: an entry whose icon, in the user's hicolor folder, is
# a PNG of 5600×5600 pixels (a few kilobytes on disk, 120 MB decoded). The search switcher, which
# shows it in a row, is opened and closed again at once, five times; the figures are the time
# from the chord until it has closed (the main thread must be free for both), the CPU time the
# program spent on the five, and its resident memory after, and at its peak. For each build folder given (build unless none), on a
# private headless desktop with a temporary HOME.
# Usage: bench/huge_icon.sh [build-dir...]
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop_session.sh
need_builds huge_icon "$@"

desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false, "launch-application": false },
  "palette": { "enabled": true, "shortcut": ["control", "option", "p"] },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
apps=$XDG_DATA_HOME/applications
icons=$XDG_DATA_HOME/icons/hicolor/48x48/apps
mkdir -p "$apps" "$icons"
printf '[Desktop Entry]\nType=Application\nName=Huge Icon\nExec=xterm\nIcon=ovrik-huge\nStartupWMClass=OvrikHuge\n' \
  >"$apps/ovrik-huge.desktop"
# One bit a pixel, all white: ImageMagick writes it in a few kilobytes.
convert -size 5600x5600 xc:white -depth 1 -type bilevel "PNG:$icons/ovrik-huge.png"
echo "icon: $(stat -c %s "$icons/ovrik-huge.png") bytes, $(identify -format '%wx%h' "$icons/ovrik-huge.png") pixels"
xterm -class OvrikHuge -T "huge icon" -e sh -c "exec sleep 100000" 2>/dev/null &
stop_at_end $!
start_xterms 1

ms() { date +%s%3N; }
shown() { xdotool search --onlyvisible --pid "$1" >/dev/null 2>&1; }
kb() { awk -v k="$2" '$1 == k ":" { print $2 }' "/proc/$1/status"; }

for dir in "${dirs[@]}"; do
  exe=$dir/src/ovrik
  [[ $exe == /* ]] || exe=$PWD/$exe
  start_program "ovrik-$(basename "$dir")" "$exe"
  pid=$running
  wait_ready 2
  times=()
  cpu=$(cpu_ns "$pid")
  for _ in 1 2 3 4 5; do
    start=$(ms)
    xdotool key ctrl+alt+p
    for _ in $(seq 1 300); do shown "$pid" && break; sleep 0.01; done
    xdotool key Escape
    for _ in $(seq 1 3000); do shown "$pid" || break; sleep 0.01; done
    times+=($(($(ms) - start)))
    sleep 0.5
  done
  cpu=$((($(cpu_ns "$pid") - cpu) / 1000000))
  echo "$dir: opened and closed in ${times[*]} ms, ${cpu} ms of CPU in all; resident $(($(kb "$pid" VmRSS) / 1024)) MB, peak $(($(kb "$pid" VmHWM) / 1024)) MB"
  grep -h "ovrik-huge" "$work/ovrik-$(basename "$dir").log" | sed 's/^/  log: /' || true
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
