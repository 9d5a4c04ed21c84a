# Sourced by the desktop benches: a temporary HOME with its own XDG folders under the given work
# folder, so that a bench reads and writes nothing of the user's.
# Usage: . bench/private_home.sh; private_home "$work"
private_home() {
  export HOME=$1/home XDG_RUNTIME_DIR=$1/runtime
  export XDG_CONFIG_HOME=$HOME/.config XDG_STATE_HOME=$HOME/.local/state
  export XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
  mkdir -p "$XDG_CONFIG_HOME/ovrik" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}
