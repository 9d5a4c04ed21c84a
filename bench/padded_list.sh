#!/usr/bin/env bash
# What another client rewriting the root's client lists over and over costs the program: a
# private Xvfb + window manager display with 3 xterm windows; the program is started, and
# `desktop_driver pad` rewrites _NET_CLIENT_LIST and _NET_CLIENT_LIST_STACKING 50 times a second
# for a while, the xterms amid made-up ids, the root and the manager's check window, the same ids
# each time ("fixed") or new ones each time ("fresh"). Printed: the share of one core the program
# and the X server used meanwhile, and how many times the program read its window table (counted
# through the property each reading writes). Several builds can be measured side by side.
# Usage: bench/padded_list.sh [build-dir...]        (default: build)
# Environment: OVRIK_BENCH_BOGUS (4093), OVRIK_BENCH_SECONDS (10), OVRIK_BENCH_RATE (50).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/desktop_session.sh
need_builds padded_list "$@"
bogus=${OVRIK_BENCH_BOGUS:-4093}
seconds=${OVRIK_BENCH_SECONDS:-10}
rate=${OVRIK_BENCH_RATE:-50}
driver=${dirs[0]}/bench/desktop_driver
[ -x "$driver" ] || { echo "padded_list: no $driver (build the desktop_driver target)" >&2; exit 1; }

desktop_session <<'JSON'
{
  "options": { "check-for-updates": false, "analytics-enabled": false },
  "applications": { "XTerm": { "bundle-id": "debian-xterm", "shortcut": ["option", "t"] } }
}
JSON
start_xterms 3
read -r xserver _ <"$work/xsession.pids"

printf '%s ids beside 3 clients, rewritten %s times a second for %s s\n' "$bogus" "$rate" "$seconds"
printf '%-36s %-6s %26s\n' program ids "result"
for d in "${dirs[@]}"; do
  start_program ovrik "$d/src/ovrik"
  wait_ready
  for kind in fixed fresh; do
    "$driver" readings >"$work/readings" 2>"$work/listening" &
    counter=$!
    for _ in $(seq 1 500); do [ -s "$work/listening" ] && break; sleep 0.02; done
    result=$(OVRIK_BENCH_SERVER_PID=$xserver "$driver" pad "$running" "$bogus" "$rate" "$seconds" "$kind")
    kill -INT "$counter"
    wait "$counter" || true
    printf '%-36s %-6s %s; %s table readings\n' "ovrik ($d)" "$kind" "${result#*: }" "$(cat "$work/readings")"
    sleep 2
  done
  kill -0 "$running" 2>/dev/null || { echo "padded_list: the program ended early" >&2; exit 1; }
  kill "$running"
  wait "$running" 2>/dev/null || true
done
