#!/bin/sh
# Starts vellmora-editor or vellmora-craft, whichever name this file has, from
# this folder with the libraries, Qt plugins and fonts that lie beside it.
# The host gives only the C library (@GLIBC_FLOOR@ or newer) and OpenGL's.
set -e
self=$(readlink -f "$0")
here=$(dirname "$self")
program=$(basename "$self")

# The C++ runtime in lib/cxx (@BUNDLED_CXX@) serves only where the system's
# is older or missing: a newer one does all it does, and the system's other
# libraries that the programs load (OpenGL's) may need the newer one.
system_cxx=$({ ldconfig -p || /sbin/ldconfig -p; } 2>/dev/null |
  sed -n 's/^[[:space:]]*libstdc++\.so\.6 (libc6,x86-64) => //p' | head -n 1)
libraries=$here/lib
floor=@GLIBC_FLOOR@
if [ -z "$system_cxx" ] ||
  [ "$(printf '%s\n%s\n' "$(basename "$(readlink -f "$system_cxx")")" @BUNDLED_CXX@ | sort -V | tail -n 1)" != \
    "$(basename "$(readlink -f "$system_cxx")")" ]; then
  libraries=$libraries:$here/lib/cxx
  floor=@GLIBC_FLOOR_CXX@
fi

# The loader's own words for a C library too old name no remedy.
if glibc=$(getconf GNU_LIBC_VERSION 2>/dev/null); then
  glibc=${glibc#glibc }
  if [ "$(printf '%s\n%s\n' "$floor" "$glibc" | sort -V | head -n 1)" != "$floor" ]; then
    echo "$program: this build needs the GNU C library $floor or newer; this system has $glibc." >&2
    echo "Build the programs from their source on this system instead (README.md beside this file, \"Building\")." >&2
    exit 1
  fi
fi

# The folder's libraries before any others named here: Steam, for one, puts
# its runtime's older ones there.
LD_LIBRARY_PATH=$libraries${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
# Qt takes its plugins from this folder only (bin/qt.conf); xcb is the one
# platform here, and works on X11 and on Wayland through Xwayland.
QT_QPA_PLATFORM=xcb
FONTCONFIG_FILE=$here/fonts/fonts.conf
export LD_LIBRARY_PATH QT_QPA_PLATFORM FONTCONFIG_FILE
unset QT_PLUGIN_PATH QT_QPA_PLATFORM_PLUGIN_PATH QT_QPA_PLATFORMTHEME
exec "$here/bin/$program" "$@"
