#!/usr/bin/env bash
# Cross-builds the whole project, the window and its tests included, as 64-bit
# Windows programs (scripts/build-windows.sh) and runs every test under wine,
# headless and without input. Then packs the Windows download
# (scripts/package-windows.sh) and tries it as a user would: unzipped into a
# folder whose name has spaces and non-ANSI letters, in a fresh wine prefix
# with nothing else installed, the command-line tool must list what the Linux
# build lists from its own folder, pointed at a demo game with --dir and
# finding it through GOG's registry key with --find; the window must open in
# the game's folder on Windows' own platform, on a virtual display, at its
# fixed size, and, started in its own folder with a vellmora-editor.ini there,
# find the game and keep it in that file relative to the program. The
# README.txt must begin as a player needs it.
#   scripts/test-windows.sh [BUILD_FOLDER]     (default build/win)
# Environment: JOBS (parallel build and test jobs, default: all processors).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
source scripts/windows-env.sh
scripts/install-deps.sh "${WINDOWS_PACKAGES[@]}"

build=$(mkdir -p "${1:-build/win}" && cd "${1:-build/win}" && pwd)
jobs=${JOBS:-$(nproc)}
scripts/build-windows.sh "$build"
qt=$(scripts/build-qt-windows.sh)

use_wine "$build/wineprefix" "$build/wine-home"
start_wine
# Wine passes on no variable whose name begins with QT_; WINEQT_X arrives as
# QT_X. Qt's headless platform on Windows finds fonts only in its own lib/fonts
# folder or in the one folder QT_QPA_FONTDIR names: without them every glyph
# is an empty box. That folder gets the faces the window takes on Linux:
# Liberation 2, and the narrow face that only the older package has. Wine's
# drive Z: is the root of this machine's files.
fonts=$build/fonts
rm -rf "$fonts"
mkdir -p "$fonts"
{
  dpkg -L fonts-liberation2 | grep '/Liberation[^/]*\.ttf$'
  dpkg -L fonts-liberation | grep '/LiberationSansNarrow[^/]*\.ttf$'
} | xargs ln -s -t "$fonts"
export WINEPATH=$qt/bin
export WINEQT_QPA_PLATFORM=offscreen
export WINEQT_QPA_FONTDIR=Z:$fonts
# Now and then, under load, wine fails to start a program at all: it ends at
# once, having printed nothing. Every test program prints GoogleTest's first
# line before anything else, so a failed test with no output never ran; those,
# and only those, run once more. Any other failure fails the run.
never_started() {
  awk -F: 'FNR == NR { failed[$1] = 1; next }
    match($0, /^[0-9]+\/[0-9]+ Testing:/) { test = substr($0, 1, index($0, "/") - 1) }
    /^Output:$/ { output = FNR }
    FNR == output + 2 && test in failed { empty[test] = ($0 == "<end of output>") }
    END { for (test in failed) if (!empty[test]) exit 1 }' \
    "$build/Testing/Temporary/LastTestsFailed.log" "$build/Testing/Temporary/LastTest.log"
}
if ! ctest --test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure </dev/null; then
  never_started || exit 1
  echo "Running once more the tests whose programs wine did not start:" >&2
  sed 's/^/  /' "$build/Testing/Temporary/LastTestsFailed.log" >&2
  ctest --test-dir "$build" --rerun-failed --timeout 300 --output-on-failure </dev/null
fi
wineserver --kill
wineserver --wait
unset WINEPATH WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR

echo "== The Windows download"
zip=$(scripts/package-windows.sh "$build" | tail -n 1)

# The reference: the command-line tool built for this machine, which also
# writes the demo game folder.
linux=$build/linux-tool
quietly "$build/linux-tool.log" cmake --preset tool -B "$linux"
quietly "$build/linux-tool.log" cmake --build "$linux" -j "$jobs" --target vellmora-craft

trial=$build/zip-test
rm -rf "$trial"
# Unzipped where a user's folder names may take it: spaces, and letters of no
# single ANSI code page.
unpacked="$trial/Spiele Флот 日本"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
version=$(project_version "$build")
top=$(unzip -Z1 "$zip" | cut -d/ -f1 | sort -u)
if [ "$top" != "vellmora-editor-$version" ]; then
  echo "The zip holds $(echo "$top" | wc -l) top-level entries, not the one folder vellmora-editor-$version:" >&2
  echo "$top" >&2
  exit 1
fi
programs=$unpacked/$top
game="$unpacked/Vellmora Spiel"
"$linux/tools/vellmora-craft" make-demo "$game" >/dev/null
use_wine "$trial/wineprefix" "$trial/home"
start_wine

expected=$("$linux/tools/vellmora-craft" --dir "$game" list)
# Windows programs end their lines with CR LF.
same_list() {
  if [ "$2" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$2") >&2 || true
    echo "vellmora-craft.exe from the download, $1, lists differently from the Linux build" >&2
    exit 1
  fi
  echo "vellmora-craft.exe from the download, $1, lists the $(echo "$2" | wc -l) lines of the Linux build"
}
# Kept in its own folder and pointed at the game (wine's drive Z: is this
# machine's root).
same_list "in its own folder with --dir" \
  "$(cd "$programs" && timeout 120 wine vellmora-craft.exe --dir "Z:${game//\//\\}" list </dev/null | tr -d '\r')"
# Found through GOG's list of installed games, as GOG Galaxy keeps it.
wine reg add 'HKLM\SOFTWARE\WOW6432Node\GOG.com\Games\1207658930' /v path /d "Z:${game//\//\\}" /f \
  </dev/null >/dev/null 2>&1
same_list "in its own folder with --find" "$(cd "$programs" && timeout 120 wine vellmora-craft.exe --find list </dev/null | tr -d '\r')"

cmp -s <(tr -d '\r' <"$programs/CHANGELOG.md") CHANGELOG.md || {
  echo "The zip holds no CHANGELOG.md, or another one than the source's" >&2
  exit 1
}
readme=$(tr -d '\r' <"$programs/README.txt")
if ! head -n 8 <<<"$readme" | grep -qF "double-click vellmora-editor.exe, pick your game folder (it is remembered)" ||
  grep -qiE "copy (all|everything)[^.]*into the game" <<<"$readme"; then
  echo "README.txt of the download does not begin with how to start, or advises copying into the game's folder" >&2
  exit 1
fi

start_xvfb "$trial/xvfb.log"
# Kept in its own folder and started in the game's.
open_editor "$game" "$trial/editor.log" "$programs/vellmora-editor.exe"
size=$(xdotool getwindowgeometry "$editor_window" | sed -n 's/^ *Geometry: //p')
if [ "$size" != 371x541 ]; then
  echo "vellmora-editor.exe from the download opened at $size, not 371x541" >&2
  exit 1
fi
echo "vellmora-editor.exe from the download opened its window at $size"

# A portable folder: the settings file beside the program is its mark. Started
# there, the editor finds the game through the registry key above, opens it,
# and keeps it in that file, relative to the program (both lie on drive Z:).
touch "$programs/vellmora-editor.ini"
(cd "$programs" && exec wine vellmora-editor.exe </dev/null >"$trial/portable.log" 2>&1) &
at_exit "kill $! 2>/dev/null"
deadline=$((SECONDS + 60))
until grep -q '^gameFolder=' "$programs/vellmora-editor.ini" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.5; done
kept=$(sed -n 's/^gameFolder=//p' "$programs/vellmora-editor.ini" | tr -d '\r')
if [ "$kept" != '..\\Vellmora Spiel' ]; then
  cat "$trial/portable.log" >&2
  echo "vellmora-editor.exe in a portable folder kept the game folder as '$kept', not '..\\Vellmora Spiel'" >&2
  exit 1
fi
echo "vellmora-editor.exe in a portable folder found the game and kept it as $kept in vellmora-editor.ini"
