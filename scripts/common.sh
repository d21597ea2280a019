# The prologue of every script, sourced first of all:
#   source "$(dirname "$0")/common.sh"
# Any failing command, unset variable or failing stage of a pipe ends the
# script; root is the project's folder, where the script then works; the
# Debian packages each command needs are named (scripts/packages.sh). Then
# the common steps: steps to undo at exit, quiet steps, a virtual X display,
# the way to root and the project's version.
# shellcheck shell=bash
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source "$root/scripts/packages.sh"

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

# find_root_command: sets as_root to what runs a command as root (nothing for
# root itself, sudo where it asks no password); fails where neither can.
# shellcheck disable=SC2034  # as_root is the caller's
find_root_command() {
  if [ "$(id -u)" -eq 0 ]; then
    as_root=()
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root=(sudo)
  else
    return 1
  fi
}

# project_version BUILD: the release number the build folder was configured
# with (project(... VERSION ...)).
project_version() {
  local version
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$1/CMakeCache.txt")
  if [ -z "$version" ]; then
    echo "No project version in $1/CMakeCache.txt" >&2
    return 1
  fi
  echo "$version"
}
