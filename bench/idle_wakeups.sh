#!/usr/bin/env bash
# What the idle program does in a minute, against Debian's alttab idle on the same desktop in the
# same run: each is started on a private Xvfb + openbox desktop (no tray, no compositor) with two
# xterm windows and left to settle. Printed per program: its CPU time over the minute, then, traced
# with strace over another minute, its writes to the X server (on its X connection) and every
# wake-up from a wait (poll, select, futex and sleep returns), also counted per thread. The tap
# watchdog (every 0.5 s) and the permission poll are expected to wake the program; nothing else.
# Usage: bench/idle_wakeups.sh [build-dir...]   (default: build)
# Environment: OVRIK_BENCH_IDLE_SECONDS (60).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop_session.sh
need_builds idle_wakeups "$@"
idle=${OVRIK_BENCH_IDLE_SECONDS:-60}
command -v strace >/dev/null || { echo "idle_wakeups: strace is not installed" >&2; exit 1; }

desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
start_xterms 2

# Traces `pid` for the idle time and prints its line.
trace() {
  local name=$1 pid=$2 log=$work/trace.$2 before after
  # CPU time untraced (tracing slows every system call), then the trace over as long again.
  before=$(cpu_ns "$pid")
  sleep "$idle"
  after=$(cpu_ns "$pid")
  # -yy names each descriptor: sockets apart from eventfds and files.
  timeout -s INT "$idle" strace -f -qq -yy -o "$log" -p "$pid" \
    -e trace=poll,ppoll,epoll_wait,select,pselect6,futex,nanosleep,clock_nanosleep,write,writev,sendmsg 2>/dev/null || true
  local xwrites wakes threads
  # A request to the server is a write on a stream socket: the idle program has no other peer
  # (the instance socket only listens).
  xwrites=$(grep -E '(write|writev|sendmsg)\([0-9]+<(UNIX-STREAM|socket:)' "$log" | grep -vc resumed || true)
  # A wake-up is a wait that returned (one that was still waiting when the trace ended is not).
  waits='(poll|ppoll|epoll_wait|select|pselect6|futex|nanosleep|clock_nanosleep)'
  grep -E "^[0-9]+ +($waits\(.*\) += |<\.\.\. $waits resumed>.*= )" "$log" >"$log.wakes" || true
  wakes=$(wc -l <"$log.wakes")
  threads=$(awk '{ n[$1]++ } END { for (t in n) printf "%s%d", (c++ ? "+" : ""), n[t] }' "$log.wakes")
  printf '%-28s %10s %10s %-22s %8.1f\n' "$name" "$xwrites" "$wakes" "${threads:--}" \
    "$(echo "($after - $before) / 1000000" | bc -l)"
}

printf 'idle for %s s: CPU time; then traced with strace as long: writes to the X server, wake-ups from a\nwait (all threads; per thread)\n' "$idle"
printf '%-28s %10s %10s %-22s %8s\n' program "X writes" "wake-ups" "per thread" "CPU ms"
for d in "${dirs[@]}"; do
  start_program ovrik "$d/src/ovrik"
  wait_ready 5 # the deferred start-up work and the first permission poll
  trace "ovrik ($d)" "$running"
  kill "$running"
  wait "$running" 2>/dev/null || true
done
if start_peer; then
  sleep 5
  trace alttab "$running"
  kill "$running"
fi
