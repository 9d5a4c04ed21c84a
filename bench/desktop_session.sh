# Sourced by the desktop benches: a private Xvfb + window manager display (scripts/xsession, so
# OVRIK_XSESSION_WM and the like apply) with a temporary HOME and XDG folders, so that a bench
# reads and writes nothing of the user's, and everything started there stopped however the bench
# ends.
# Usage: . bench/desktop_session.sh; desktop_session <config.json on stdin>
# then `stop_at_end PID...`, `start_xterms N`, `hold_windows ...`, `wait_ready [SECONDS]`,
# `cpu_ns PID`, `start_program ...`, `start_peer`; the temporary folder is $work.
desktop_session() {
  work=$(mktemp -d)
  session_pids=()
  trap desktop_session_end EXIT
  export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
  export XDG_CONFIG_HOME=$HOME/.config XDG_STATE_HOME=$HOME/.local/state
  export XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$XDG_CONFIG_HOME/ovrik" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  cat >"$XDG_CONFIG_HOME/ovrik/config.json"
  eval "export $(scripts/xsession "$work/xsession.pids")"
  sleep 1 # the window manager answers before it manages windows mapped meanwhile
}

desktop_session_end() {
  local pid
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -f "$work/xsession.pids" ] && kill $(cat "$work/xsession.pids") 2>/dev/null || true
  rm -rf "$work"
}

# The processes are stopped when the bench ends, if they still run.
stop_at_end() { session_pids+=("$@"); }

# N xterm windows titled "terminal 1" to "terminal N", once the window manager lists them all.
start_xterms() {
  local i
  for i in $(seq 1 "$1"); do
    xterm -T "terminal $i" -e sh -c "exec sleep 100000" 2>/dev/null &
    session_pids+=($!)
  done
  for _ in $(seq 1 100); do
    [ "$(wmctrl -l | grep -c 'terminal ')" -ge "$1" ] && break
    sleep 0.1
  done
}

# Has `$driver hold` keep COUNT windows of a helper client (the remaining arguments), once the
# window manager lists them beside the BEFORE it had. Usage: hold_windows BEFORE COUNT ARGS...
hold_windows() {
  local before=$1 count=$2
  shift 2
  "$driver" hold "$count" "$@" &
  session_pids+=($!)
  for _ in $(seq 1 900); do
    [ "$(xprop -root _NET_CLIENT_LIST | tr ',' '\n' | grep -c 0x)" -ge $((before + count)) ] && break
    sleep 0.2
  done
}

# Waits for the program just started to take its instance socket, then lets its deferred start-up
# work run (SECONDS, 3 unless given).
wait_ready() {
  for _ in $(seq 1 150); do
    ls "$XDG_RUNTIME_DIR"/ovrik* >/dev/null 2>&1 && break
    sleep 0.1
  done
  sleep "${1:-3}"
}

# Nanoseconds on a CPU of every thread of the process.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f", s }'; }

# Sets `dirs` to the build folders given (build unless none), each of which must hold the program.
# Usage: need_builds BENCH-NAME "$@"
need_builds() {
  local name=$1 d
  shift
  dirs=("$@")
  [ ${#dirs[@]} -gt 0 ] || dirs=(build)
  for d in "${dirs[@]}"; do
    [ -x "$d/src/ovrik" ] || { echo "$name: no program at $d/src/ovrik (build it first)" >&2; exit 1; }
  done
}

# Starts a program in the background, its output in $work/NAME.log, its pid in `running`, and
# stopped at the end. Usage: start_program NAME COMMAND...
start_program() {
  local name=$1
  shift
  "$@" >"$work/$name.log" 2>&1 &
  running=$!
  session_pids+=("$running")
}

# Starts Debian's alttab as the peer to measure against, or says it is missing and fails. openbox
# keeps Alt+Tab for itself, so the peer switches on Alt+grave.
start_peer() {
  command -v alttab >/dev/null || { echo "alttab is not installed (apt-get install alttab): no peer figure" >&2; return 1; }
  start_program alttab alttab -w 1 -kk grave
}
