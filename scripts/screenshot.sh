#!/usr/bin/env bash
# Starts vellmora-editor under a virtual X display on a fresh demo game
# folder, picks a craft in the selector with the keyboard, and saves a picture
# of the window: docs/screenshot.png, or the path given as the argument.
# SCREENSHOT_SCALE (default 1) is the desktop's scale factor, as
# QT_SCALE_FACTOR gives it: scripts/screenshot.sh docs/screenshot-2x.png with
# SCREENSHOT_SCALE=2 takes the high-DPI picture.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
output=$(realpath -m "${1:-docs/screenshot.png}")
source scripts/packages.sh
scripts/build-demo.sh "${SCREENSHOT_PACKAGES[@]}"
build=build/demo

work=$(mktemp -d)
at_exit "rm -rf '$work'"

"$build/tools/vellmora-craft" make-demo "$work/game" >/dev/null

scale=${SCREENSHOT_SCALE:-1}
side=$(awk -v scale="$scale" 'BEGIN { printf "%d", 640 * scale + 0.5 }')
start_xvfb "$work/xvfb.log" "${side}x${side}"

(cd "$work/game" && QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" exec "$root/$build/app/vellmora-editor") &
at_exit "kill $!"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Vellmora Editor$' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 0.5
# The focus starts on the page tabs; Tab reaches the selector. Each Down
# steps to the next entry: the section heading first, then the first craft.
xdotool key --delay 150 Tab Down Down
sleep 1
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "Saved $output"
