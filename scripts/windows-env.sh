# Sourced by the Windows scripts: quiet steps, wine in a prefix of its own,
# and a virtual X display. Steps to undo at exit go into at_exit.
# shellcheck shell=bash

# Wine gets a home of its own, but the cached Qt stays in the user's.
export VELLMORA_CACHE=${VELLMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vellmora}

exit_steps=()
at_exit() { exit_steps=("$*" "${exit_steps[@]}"); }
run_exit_steps() {
  local step
  for step in "${exit_steps[@]}"; do eval "$step" || true; done
}
trap run_exit_steps EXIT

# Runs a noisy step with its output in a log, shown only if the step fails.
quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "Failed: $*" >&2
    return 1
  fi
}

# use_wine PREFIX HOME: wine runs from that prefix and home, with no display,
# no desktop menu entries and no Mono or Gecko installer prompts; the prefix
# is made on first use. Its debugger stays off: attached to a crashing test it
# sometimes lets the test end with status 0, while without it a crash always
# ends in failure.
use_wine() {
  export WINEPREFIX=$1
  export HOME=$2
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe="
  unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR WINEPATH
  mkdir -p "$HOME"
  if [ ! -f "$WINEPREFIX/.vellmora-ready" ]; then
    echo "Creating the wine prefix ${WINEPREFIX#"$root"/}"
    rm -rf "$WINEPREFIX"
    quietly "$HOME/wineboot.log" timeout 600 wineboot --init </dev/null
    quietly "$HOME/wineboot.log" timeout 600 wineserver --wait
    touch "$WINEPREFIX/.vellmora-ready"
  fi
}

# One wineserver for the prefix until the script ends, and wine's own
# background services started once here, detached from any output: started by
# the first program instead, they would hold its output pipe open and the
# step reading it would never end. A server left by an interrupted run of
# this prefix goes first.
start_wine() {
  wineserver --kill 2>/dev/null || true
  wineserver --wait
  wineserver --persistent
  at_exit "WINEPREFIX='$WINEPREFIX' wineserver --kill; WINEPREFIX='$WINEPREFIX' wineserver --wait"
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

# start_xvfb LOG: a virtual display of its own (Xvfb picks a free number and
# writes it to the descriptor given), exported as DISPLAY.
start_xvfb() {
  local display_fd display_number
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 640x640x24 -nolisten tcp >"$1" 2>&1 &
  at_exit "kill $!"
  read -r -t 10 display_number <&"$display_fd"
  export DISPLAY=":$display_number"
}

# open_editor FOLDER LOG: starts vellmora-editor.exe, unpacked in FOLDER, on
# wine's Windows platform with FOLDER as the working directory, and sets
# editor_window to its X window once that has mapped.
open_editor() {
  (cd "$1" && exec wine vellmora-editor.exe </dev/null >"$2" 2>&1) &
  at_exit "kill $! 2>/dev/null"
  editor_window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Vellmora Editor$' | head -n 1) || true
  if [ -z "$editor_window" ]; then
    cat "$2" >&2
    echo "vellmora-editor.exe in ${1#"$root"/} opened no window" >&2
    return 1
  fi
}
