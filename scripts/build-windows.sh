#!/usr/bin/env bash
# Cross-builds the whole project as 64-bit Windows programs with mingw-w64:
# the core, the command-line tool, the window against a Qt built for Windows
# (scripts/build-qt-windows.sh, cached outside the clone), and all tests.
# GoogleTest is built once from Debian's sources for that target and kept in
# the build folder, as is the wine prefix that the build's own helper runs in.
#   scripts/build-windows.sh [BUILD_FOLDER]     (default build/win)
# Environment: JOBS (parallel build jobs, default: all processors).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
source scripts/windows-env.sh
scripts/install-deps.sh "${WINDOWS_PACKAGES[@]}"

build=$(mkdir -p "${1:-build/win}" && cd "${1:-build/win}" && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-$(nproc)}
qt=$(JOBS=$jobs scripts/build-qt-windows.sh)

# GoogleTest for the Windows target, rebuilt only when its sources, the
# compiler or the toolchain file change.
gtest=$build/googletest
gtest_stamp="$(dpkg-query -W -f='${Version}' googletest) $(x86_64-w64-mingw32-g++-posix -dumpfullversion) $(sha256sum <"$toolchain")"
if [ "$(cat "$gtest/stamp" 2>/dev/null)" != "$gtest_stamp" ]; then
  echo "Building GoogleTest for Windows"
  rm -rf "$gtest"
  mkdir -p "$gtest"
  quietly "$gtest/build.log" cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  quietly "$gtest/install.log" cmake --build "$gtest/build" -j "$jobs" --target install
  echo "$gtest_stamp" >"$gtest/stamp"
fi

# nlohmann/json and CLI11 are header-only: the cross build may use Debian's
# headers, but not /usr/include as a whole, so it gets a prefix holding only
# those, with their CMake packages (which find the headers relative to it).
headers=$build/header-only
mkdir -p "$headers/include" "$headers/share/cmake"
for library in nlohmann:nlohmann_json CLI:CLI11; do
  ln -sfn "/usr/include/${library%%:*}" "$headers/include/${library%%:*}"
  rm -rf "$headers/share/cmake/${library##*:}"
  cp -r "/usr/share/cmake/${library##*:}" "$headers/share/cmake/"
done

# The build runs the artwork helper under wine.
use_wine "$build/wineprefix" "$build/wine-home"
start_wine

# The windows-cross preset (CMakePresets.json): Qt's own toolchain file adds
# its prefix to the search roots and names the host tools, then hands over to
# ours; test discovery runs at test time.
export VELLMORA_WINDOWS_QT=$qt VELLMORA_WINDOWS_GTEST=$gtest VELLMORA_WINDOWS_HEADERS=$headers
quietly "$build/configure.log" cmake --preset windows-cross -B "$build"
# VELLMORA_WINDOWS_TARGETS: only these (e.g. the programs), not everything.
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" ${VELLMORA_WINDOWS_TARGETS:+--target $VELLMORA_WINDOWS_TARGETS}

# Every program of ours must carry the run-as-invoker manifest.
missing_manifest=0
while IFS= read -r -d '' exe; do
  if ! grep -q 'requestedExecutionLevel level="asInvoker"' "$exe"; then
    echo "No asInvoker manifest in ${exe#"$build"/}" >&2
    missing_manifest=1
  fi
done < <(find "$build" \( -path "$gtest" -o -path "$WINEPREFIX" -o -path "$build/zip-test" -o -name CMakeFiles \) -prune \
  -o -name '*.exe' -print0)
[ "$missing_manifest" -eq 0 ]
