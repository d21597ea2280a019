#!/usr/bin/env bash
# Makes the Windows download (scripts/package-windows.sh), unpacks it with a
# demo game in a fresh wine prefix, starts vellmora-editor.exe there on wine's
# Windows platform under a virtual X display, picks a craft in the selector
# with the keyboard, and saves a picture of the window:
# docs/screenshot-windows.png, or the path given as the argument.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
output=$(realpath -m "${1:-docs/screenshot-windows.png}")
source scripts/packages.sh
source scripts/windows-env.sh
scripts/install-deps.sh "${SCREENSHOT_PACKAGES[@]}"
zip=$(scripts/package-windows.sh build/win | tail -n 1)

work=$(mktemp -d)
at_exit "rm -rf '$work'"
unzip -q "$zip" -d "$work/game"
use_wine "$work/wineprefix" "$work/home"
start_wine
(cd "$work/game" && wine vellmora-craft.exe make-demo . </dev/null >/dev/null)

start_xvfb "$work/xvfb.log"
open_editor "$work/game" "$work/editor.log"
xdotool windowfocus --sync "$editor_window"
sleep 0.5
# The focus starts on the page tabs; Tab reaches the selector. Each Down
# steps to the next entry: the section heading first, then the first craft.
xdotool key --delay 150 Tab Down Down
sleep 1
mkdir -p "$(dirname "$output")"
import -window "$editor_window" "$output"
echo "Saved $output"
