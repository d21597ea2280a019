#!/bin/sh
# Starts vellmora-editor or vellmora-craft, whichever name this file has, from
# this folder with the libraries, Qt plugins and fonts that lie beside it.
# The host gives only the C library (@GLIBC_FLOOR@ or newer) and the libraries
# listed in host_libraries below, measured when the folder was made.
set -e
self=$(readlink -f "$0")
here=$(dirname "$self")
program=$(basename "$self")
state=${XDG_STATE_HOME:-$HOME/.local/state}/vellmora

# Says why the program cannot start, on standard error, in the log, and, where
# that is no terminal (started from the menu), in a dialog or a notice of the
# first tool the desktop has; then stops.
refuse() {
  message=$(printf '%s\n' "$@")
  printf '%s\n' "$message" >&2
  { mkdir -p "$state" && printf '%s %s\n' "$(date -u '+%Y-%m-%d %H:%M:%S UTC')" "$message" >>"$state/launcher.log"; } \
    2>/dev/null || true
  [ -t 2 ] || show "$message" >/dev/null 2>&1 || true
  exit 1
}
show() {
  title="Vellmora Editor"
  if command -v zenity >/dev/null 2>&1; then
    zenity --error --no-markup --title="$title" --text="$1"
  elif command -v kdialog >/dev/null 2>&1; then
    kdialog --title "$title" --error "$1"
  elif command -v xmessage >/dev/null 2>&1; then
    printf '%s\n' "$1" | xmessage -title "$title" -center -file -
  elif command -v notify-send >/dev/null 2>&1; then
    notify-send --urgency=critical "$title" "$1"
  fi
}

# The loader splits its search path at every ':', and an empty or relative
# piece would be searched in the working folder.
case $here in
*:*) refuse "$program cannot start from a folder whose path holds ':', which the library search path cannot name:" \
  "  $here" "Move or rename the folder, then start it again." ;;
esac

# The C++ runtime in lib/cxx (@BUNDLED_CXX@) serves only where the system's
# is older or missing: a newer one does all it does, and the system's other
# libraries that the programs load (OpenGL's) may need the newer one.
cache=$({ ldconfig -p || /sbin/ldconfig -p; } 2>/dev/null || true)
system_cxx=$(printf '%s\n' "$cache" | sed -n 's/^[[:space:]]*libstdc++\.so\.6 (libc6,x86-64) => //p' | head -n 1)
libraries=$here/lib
floor=@GLIBC_FLOOR@
if [ -z "$system_cxx" ] ||
  [ "$(printf '%s\n%s\n' "$(basename "$(readlink -f "$system_cxx")")" @BUNDLED_CXX@ | sort -V | tail -n 1)" != \
    "$(basename "$(readlink -f "$system_cxx")")" ]; then
  libraries=$libraries:$here/lib/cxx
  floor=@GLIBC_FLOOR_CXX@
fi

# The loader's own words for a C library too old name no remedy; a build
# from source cannot be one on such a system either (it needs Qt 6.4 and
# CMake 3.25).
if glibc=$(getconf GNU_LIBC_VERSION 2>/dev/null); then
  glibc=${glibc#glibc }
  if [ "$(printf '%s\n%s\n' "$floor" "$glibc" | sort -V | head -n 1)" != "$floor" ]; then
    refuse "$program: this download needs the GNU C library $floor or newer; this system has $glibc." \
      "Use the Windows download under Wine on this system, or this one on a newer system (Debian 12 or later)."
  fi
fi

# Each library the host must give (from the folder's files, as the loader
# resolved them when the folder was made), and its package in each family:
# soname, Debian and Ubuntu, Fedora, Arch, openSUSE.
host_libraries='@HOST_LIBRARIES@'
missing=
if [ -n "$cache" ] && [ -n "$host_libraries" ]; then
  for soname in $(printf '%s\n' "$cache" | HOST_LIBRARIES=$host_libraries awk '
    BEGIN { count = split(ENVIRON["HOST_LIBRARIES"], rows, "\n"); for (n = 1; n <= count; n++) { split(rows[n], row, "\t"); want[row[1]] = 1 } }
    $2 == "(libc6,x86-64)" || $2 ~ /^\(libc6,x86-64,/ { delete want[$1] }
    END { for (soname in want) print soname }'); do
    found=
    for folder in $(printf '%s' "${LD_LIBRARY_PATH:-}" | tr ':' ' '); do
      [ ! -e "$folder/$soname" ] || found=1
    done
    [ -n "$found" ] || missing="$missing $soname"
  done
fi
if [ -n "$missing" ]; then
  packages() { printf '%s\n' "$host_libraries" | awk -F '\t' -v names="$missing" -v column="$1" '
    BEGIN { split(names, wanted, " "); for (n in wanted) want[wanted[n]] = 1 }
    want[$1] && !seen[$column]++ { printf "%s%s", (count++ ? " " : ""), $column }'; }
  refuse "$program needs these libraries, which this system lacks:$missing" \
    "Install them with the system's package manager, then start it again:" \
    "  Debian, Ubuntu: $(packages 2)" "  Fedora: $(packages 3)" "  Arch: $(packages 4)" \
    "  openSUSE: $(packages 5)"
fi

# The folder's libraries before any others named here: Steam, for one, puts
# its runtime's older ones there.
LD_LIBRARY_PATH=$libraries${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
FONTCONFIG_FILE=$here/fonts/fonts.conf
export LD_LIBRARY_PATH FONTCONFIG_FILE
unset QT_QPA_PLATFORM QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QT_QPA_PLATFORMTHEME

# Qt takes its plugins from this folder only (bin/qt.conf): xcb wherever an X
# display answers (on Wayland desktops through Xwayland), as the window is
# made and tried there; Wayland itself only without one.
x_display() {
  case ${DISPLAY:-} in
  "") return 1 ;;
  :*) number=${DISPLAY#:} && [ -S "/tmp/.X11-unix/X${number%%.*}" ] ;;
  *) return 0 ;;
  esac
}
wayland_display() {
  case ${WAYLAND_DISPLAY:=wayland-0} in
  /*) [ -S "$WAYLAND_DISPLAY" ] ;;
  *) [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] ;;
  esac
}
if [ "$program" = vellmora-editor ]; then
  # Its version and help need no display.
  case ${1:-} in
  --version | --help | '/?') ;;
  *) if x_display; then
    export QT_QPA_PLATFORM=xcb
  elif wayland_display; then
    export QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY
  else
    refuse "$program shows a window, and no desktop display can be reached from here (no X display, no Wayland one)." \
      "Start it from the desktop, or use vellmora-craft in a terminal."
  fi ;;
  esac
fi
exec "$here/bin/$program" "$@"
