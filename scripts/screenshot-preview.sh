#!/usr/bin/env bash
# Starts vellmora-editor under a virtual X display on a fresh demo game
# folder with a mod file given after the folder, and saves a picture of the
# preview it shows: docs/screenshot-preview.png, or the path given as the
# argument. The mod comes from a second demo folder changed with
# vellmora-craft; the first is changed too, so the preview shows a value that
# will change, one the game already holds and one that differs from the
# mod's starting value.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
output=$(realpath -m "${1:-docs/screenshot-preview.png}")
scripts/build-demo.sh "${SCREENSHOT_PACKAGES[@]}"
build=build/demo
craft="$root/$build/tools/vellmora-craft"

work=$(mktemp -d)
at_exit "rm -rf '$work'"

"$craft" make-demo "$work/game" >/dev/null
"$craft" make-demo "$work/friend" >/dev/null
"$craft" --dir "$work/friend" set 1 Laser1=5 Roll=100 >/dev/null
"$craft" --dir "$work/friend" set 2 Laser1=8 >/dev/null
"$craft" --dir "$work/friend" export --changed -o "$work/friend-changes.json" >/dev/null
"$craft" --dir "$work/game" set 1 Roll=100 >/dev/null
"$craft" --dir "$work/game" set 2 Laser1=7 >/dev/null

start_xvfb "$work/xvfb.log" 800x600
(cd "$work/game" && QT_QPA_PLATFORM=xcb exec "$root/$build/app/vellmora-editor" . "$work/friend-changes.json") &
at_exit "kill $!"
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Apply friend-changes.json' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 1
mkdir -p "$(dirname "$output")"
import -window "$window" "$output"
echo "Saved $output"
