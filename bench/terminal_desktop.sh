# Sourced by the desktop benches after bench/private_home.sh: a private Xvfb + openbox display
# (scripts/xsession; OVRIK_XSESSION_COMPOSITOR=1 adds xcompmgr) with <windows> XTerm windows on
# it: up to 20 real xterms, the others windows of one `desktop_driver hold` client. Sets
# `xterm_pids` and `holder` for the caller's clean-up, which kills them and the display
# (`kill $(cat <pidfile>)`).
# Usage: . bench/terminal_desktop.sh; terminal_desktop <pidfile> <windows> <desktop_driver>
terminal_desktop() {
  local pidfile=$1 windows=$2 driver=$3
  eval "export $(scripts/xsession "$pidfile")"
  sleep 1 # openbox answers before it manages windows mapped meanwhile
  local terminals=$((windows < 20 ? windows : 20))
  for i in $(seq 1 "$terminals"); do
    xterm -T "terminal $i" -e sh -c "exec sleep 100000" 2>/dev/null &
    xterm_pids+=($!)
  done
  for _ in $(seq 1 100); do
    [ "$(wmctrl -l | grep -c 'terminal ')" -ge "$terminals" ] && break
    sleep 0.1
  done
  if [ "$windows" -gt "$terminals" ]; then
    "$driver" hold $((windows - terminals)) xterm XTerm &
    holder=$!
    for _ in $(seq 1 600); do
      [ "$(xprop -root _NET_CLIENT_LIST | tr ',' '\n' | grep -c 0x)" -ge "$windows" ] && break
      sleep 0.2
    done
  fi
}
