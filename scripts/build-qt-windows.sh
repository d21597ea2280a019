#!/usr/bin/env bash
# Cross-builds a small shared Qt (qtbase: Core, Gui, Widgets, Test; the
# windows and offscreen platform plugins; the windowsvista style) for 64-bit
# Windows with mingw-w64, from Debian's own qt6-base source package, and
# prints the folder it is installed in.
#
# The installed Qt is kept outside the clone, in
#   $VELLMORA_CACHE/qt-<qt6-base>-<mingw g++>-<options hash>
# (VELLMORA_CACHE defaults to ${XDG_CACHE_HOME:-~/.cache}/vellmora)
# and reused while it is there, since a fresh clone would otherwise build it
# again every time. It is built into a folder beside that one and renamed into
# place when complete, under a lock, so two runs never build into the same
# place and an interrupted run never leaves a half-built Qt to be reused.
#   scripts/build-qt-windows.sh        (progress on stderr, the folder on stdout)
# Environment: JOBS (parallel build jobs, default: all processors).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
"$root/scripts/install-deps.sh" "${QT_WINDOWS_PACKAGES[@]}"

say() { echo "$*" >&2; }

triple=x86_64-w64-mingw32
# The host's Qt tools (moc, rcc, uic) generate code for the target Qt, so the
# source must be exactly the version of the installed host Qt.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
mingw_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)

# The target platform and what is left out. OpenGL goes through INPUT_opengl:
# FEATURE_opengl=OFF alone leaves dynamic GL on, which the windows plugin then
# fails to compile. The windows plugin does not link without Direct2D, but its
# 1.1 interface is not needed. Tablet events need wintab, which Debian's
# source package leaves out. The libraries Qt would otherwise find on the
# host are taken from Qt's own copies.
qt_options=(
  -DCMAKE_SYSTEM_NAME=Windows
  -DCMAKE_SYSTEM_PROCESSOR=x86_64
  -DCMAKE_C_COMPILER=$triple-gcc-posix
  -DCMAKE_CXX_COMPILER=$triple-g++-posix
  -DCMAKE_RC_COMPILER=$triple-windres
  -DCMAKE_FIND_ROOT_PATH=/usr/$triple
  -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
  -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
  -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_network=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_icu=OFF
  -DFEATURE_glib=OFF
  -DFEATURE_zstd=OFF
  -DFEATURE_jpeg=OFF
  -DFEATURE_fontconfig=OFF
  -DFEATURE_pkg_config=OFF
  -DINPUT_opengl=no
  -DFEATURE_direct2d=ON
  -DFEATURE_direct2d1_1=OFF
  -DFEATURE_tabletevent=OFF
  -DFEATURE_freetype=ON
  -DFEATURE_system_freetype=OFF
  -DFEATURE_harfbuzz=ON
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_zlib=OFF
  -DFEATURE_pcre2=ON
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_png=ON
  -DFEATURE_system_png=OFF
  -DFEATURE_testlib=ON
  -DFEATURE_widgets=ON
  -DFEATURE_style_windowsvista=ON
)
options_hash=$(printf '%s\n' "${qt_options[@]}" | sha256sum | cut -c1-12)
cache_root=${VELLMORA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vellmora}
prefix=$cache_root/qt-$qt_version-$mingw_version-$options_hash

complete() { [ -f "$prefix/lib/cmake/Qt6Widgets/Qt6WidgetsConfig.cmake" ]; }
if complete; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache_root"
exec {lock_fd}>"$cache_root/qt.lock"
if ! flock -n "$lock_fd"; then
  say "Waiting for another run building Qt for Windows in $cache_root"
  flock "$lock_fd"
fi
# The other run may have built it meanwhile.
if complete; then
  echo "$prefix"
  exit 0
fi

# The source comes through apt, which changes its lists only as root.
if ! find_root_command; then
  say "Fetching qt6-base's source package through apt needs root or sudo"
  exit 1
fi
# Folders left by an interrupted run go first; the lock says none is in use.
rm -rf "$cache_root"/.building-* "$prefix"
work=$(mktemp -d "$cache_root/.building-XXXXXX")
apt_entry=/etc/apt/sources.list.d/vellmora-qt6-base-source-$$.sources
apt_update() { "${as_root[@]}" apt-get update -o DPkg::Lock::Timeout=600; }
cleanup() {
  if [ -f "$apt_entry" ]; then
    "${as_root[@]}" rm -f "$apt_entry"
    apt_update >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

say "Building Qt $qt_version for Windows with mingw-w64 $mingw_version into $prefix"
say "(once per machine and Qt version: about 25 minutes on 2 processors)"
started=$(date +%s)
log=$work/build.log

# Runs a noisy step with its output in the log, shown only if the step fails.
quietly() {
  if ! "$@" >>"$log" 2>&1; then
    tail -n 60 "$log" >&2
    say "Failed: $*"
    return 1
  fi
}

# The machine's own Debian entry for its release, from either sources format:
# prints "URI SIGNED-BY" (SIGNED-BY "-" where it names no key file).
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
debian_entry() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk -v codename="$codename" '
      function flush() {
        if (!found && types ~ /(^| )deb( |$)/ && components ~ /(^| )main( |$)/ && (" " suites " ") ~ (" " codename " "))
          { print uri, signed; found = 1; exit }
        types = ""; components = ""; suites = ""; uri = ""; signed = "-"
      }
      BEGIN { signed = "-" }
      /^[[:space:]]*#/ { next }
      /^[[:space:]]*$/ { flush(); next }
      tolower($1) == "types:" { $1 = ""; types = $0 }
      tolower($1) == "components:" { $1 = ""; components = $0 }
      tolower($1) == "suites:" { $1 = ""; suites = $0 }
      tolower($1) == "uris:" { uri = $2 }
      tolower($1) == "signed-by:" && $2 ~ /^\// { signed = $2 }
      END { flush() }' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    # deb [option=value ...] URI SUITE COMPONENT...
    awk -v codename="$codename" '$1 == "deb" && / main( |$)/ {
        signed = "-"; k = 2
        if ($2 ~ /^\[/)
          for (; k <= NF; k++) {
            option = $k; sub(/^\[/, "", option); sub(/\]$/, "", option)
            if (option ~ /^signed-by=\//) { signed = option; sub(/^signed-by=/, "", signed) }
            if ($k ~ /\]$/) { k++; break }
          }
        if ($(k + 1) == codename) { print $k, signed; exit }
      }' "$file"
  done
}
read -r uri signed_by < <(debian_entry | head -n 1) || true
if [ -z "$codename" ] || [ -z "${uri:-}" ]; then
  say "No Debian entry for this release (${codename:-unknown}) in /etc/apt to fetch qt6-base's source from"
  exit 1
fi

say "Fetching the qt6-base $qt_version source package from $uri ($codename)"
{
  echo "Types: deb-src"
  echo "URIs: $uri"
  echo "Suites: $codename"
  echo "Components: main"
  [ "$signed_by" = - ] || echo "Signed-By: $signed_by"
} | "${as_root[@]}" tee "$apt_entry" >/dev/null
quietly apt_update
mkdir "$work/source"
(cd "$work/source" && quietly apt-get source --download-only "qt6-base=$qt_version")
"${as_root[@]}" rm -f "$apt_entry"
quietly apt_update

dsc=("$work"/source/*.dsc)
# apt checked the .dsc; dpkg-source checks the tarballs against it.
quietly dpkg-source -x "${dsc[0]}" "$work/qtbase"
rm -rf "$work/source"

say "Configuring and compiling"
stage=$work/stage
quietly cmake -S "$work/qtbase" -B "$work/build" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}"
quietly cmake --build "$work/build" -j "${JOBS:-$(nproc)}"
DESTDIR=$stage quietly cmake --install "$work/build"
installed=$stage$prefix

# The C++ runtime the Qt DLLs were linked against goes beside them.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$("$triple-g++-posix" -print-file-name="$dll")" "$installed/bin/"
done
# Licence texts for whoever ships these DLLs: those of the source's LICENSES
# folder, and Debian's record of which part, bundled libraries included, is
# under which.
mkdir -p "$installed/share/licenses"
cp "$work"/qtbase/LICENSES/*.txt "$installed/share/licenses/"
cp "$work/qtbase/debian/copyright" "$installed/share/licenses/debian-copyright"

mv "$installed" "$prefix"
elapsed=$(($(date +%s) - started))
say "Qt for Windows built in $((elapsed / 60)) min $((elapsed % 60)) s: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
