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
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=(build)
idle=${OVRIK_BENCH_IDLE_SECONDS:-60}
for d in "${dirs[@]}"; do
  [ -x "$d/src/ovrik" ] || { echo "idle_wakeups: no program at $d/src/ovrik (build it first)" >&2; exit 1; }
done
command -v strace >/dev/null || { echo "idle_wakeups: strace is not installed" >&2; exit 1; }
peer=$(command -v alttab || true)

work=$(mktemp -d)
pidfile=$work/xsession.pids
running=
xterm_pids=()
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
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
eval "export $(scripts/xsession "$pidfile")"
sleep 1
for title in one two; do
  xterm -T "$title" -e sh -c "exec sleep 100000" 2>/dev/null &
  xterm_pids+=($!)
done

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }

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
  "$d/src/ovrik" >"$work/ovrik.log" 2>&1 &
  running=$!
  for _ in $(seq 1 150); do
    ls "$XDG_RUNTIME_DIR"/ovrik* >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep 5 # the deferred start-up work and the first permission poll
  trace "ovrik ($d)" "$running"
  kill "$running"
  wait "$running" 2>/dev/null || true
  running=
done
if [ -n "$peer" ]; then
  "$peer" -w 1 -kk grave >"$work/alttab.log" 2>&1 &
  running=$!
  sleep 5
  trace alttab "$running"
  kill "$running"
  running=
else
  echo "alttab is not installed (apt-get install alttab): no peer figure" >&2
fi
