# Sourced by the Windows scripts after scripts/common.sh: wine in a prefix of
# its own.
# shellcheck shell=bash

# Wine gets a home of its own, but the cached Qt stays in the user's.
export VELLMORA_CACHE=${VELLMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vellmora}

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

# open_editor FOLDER LOG [PROGRAM]: starts PROGRAM (default: vellmora-editor.exe,
# unpacked in FOLDER) on wine's Windows platform with FOLDER as the working
# directory, and sets editor_window to its X window once that has mapped.
open_editor() {
  (cd "$1" && exec wine "${3:-vellmora-editor.exe}" </dev/null >"$2" 2>&1) &
  at_exit "kill $! 2>/dev/null"
  # Asked again until it answers: a search that meets one of wine's
  # short-lived windows as it goes ends in an X error (BadWindow).
  local deadline=$((SECONDS + 60))
  editor_window=
  while [ -z "$editor_window" ] && [ "$SECONDS" -lt "$deadline" ]; do
    editor_window=$(xdotool search --onlyvisible --name '^Vellmora Editor$' 2>/dev/null | head -n 1) || true
    [ -n "$editor_window" ] || sleep 0.5
  done
  if [ -z "$editor_window" ]; then
    cat "$2" >&2
    echo "vellmora-editor.exe in ${1#"$root"/} opened no window" >&2
    return 1
  fi
}
