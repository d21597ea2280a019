#!/usr/bin/env bash
# run-orca-test.sh EDITOR CRAFT_TOOL: the window walked by keys with a real
# screen reader, Orca, on a virtual X display with a window manager, its
# speech going through speech-dispatcher's dummy output (no sound server),
# its words read from its debug log. Exits 77 (skipped) with the reason only
# when the accessibility bus cannot start here; a missing program fails,
# naming its package.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/a11y/prerequisites.sh
source "$here/prerequisites.sh"
command -v openbox >/dev/null || missing "no window manager: no openbox (package openbox)"
command -v orca >/dev/null || missing "no screen reader: no orca (package orca)"
command -v speech-dispatcher >/dev/null || missing "no speech-dispatcher (package speech-dispatcher)"
[ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] ||
  missing "no espeak-ng output for speech-dispatcher (package speech-dispatcher-espeak-ng)"
command -v espeak-ng >/dev/null || missing "no espeak-ng (package espeak-ng)"
# A home and runtime folder of its own: Orca's and speech-dispatcher's
# settings, sockets and logs never meet the user's or another test's.
private=$(mktemp -d /tmp/a11y-orca-XXXXXX)
trap 'rm -rf "$private"' EXIT
mkdir -m 700 "$private/run" "$private/home"
HOME="$private/home" XDG_RUNTIME_DIR="$private/run" XDG_CONFIG_HOME="$private/home/.config" \
  XDG_DATA_HOME="$private/home/.local/share" XDG_CACHE_HOME="$private/home/.cache" \
  dbus-run-session -- "$python" "$here/orca_test.py" "$launcher" "$@"
