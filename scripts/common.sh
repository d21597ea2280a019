# Sourced by the scripts: steps to undo at exit, quiet steps, and a virtual X
# display. Expects $root, the project's folder.
# shellcheck shell=bash

# Steps to undo at exit go into at_exit; they run newest first.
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

# start_xvfb LOG [WIDTHxHEIGHT]: a virtual display of its own (Xvfb picks a
# free number and writes it to the descriptor given), exported as DISPLAY.
# No reset when the last client leaves: a program started next would find
# the server gone.
start_xvfb() {
  local display_fd display_number
  exec {display_fd}<> <(:)
  Xvfb -displayfd "$display_fd" -screen 0 "${2:-640x640}x24" -nolisten tcp -noreset >"$1" 2>&1 &
  at_exit "kill $!"
  read -r -t 10 display_number <&"$display_fd"
  export DISPLAY=":$display_number"
}
