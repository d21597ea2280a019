#!/usr/bin/env bash
# Cross-builds the core, the command-line tool and their tests as 64-bit
# Windows programs with mingw-w64 and runs the tests under wine, headless and
# without input. GoogleTest is built once from Debian's sources for that
# target and kept in the build folder, as is the wine prefix.
#   scripts/test-windows.sh [BUILD_FOLDER]     (default build/win)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/packages.sh
scripts/install-deps.sh "${WINDOWS_PACKAGES[@]}"

build=$(mkdir -p "${1:-build/win}" && cd "${1:-build/win}" && pwd)
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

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
  quietly "$gtest/build.log" cmake --build "$gtest/build" -j "$jobs" --target install
  echo "$gtest_stamp" >"$gtest/stamp"
fi

# nlohmann/json is header-only: the cross build may use Debian's headers, but
# not /usr/include as a whole, so it gets a prefix holding only those.
json=$build/header-only
mkdir -p "$json/include" "$json/share/cmake"
ln -sfn /usr/include/nlohmann "$json/include/nlohmann"
rm -rf "$json/share/cmake/nlohmann_json"
cp -r /usr/share/cmake/nlohmann_json "$json/share/cmake/"

# Wine runs from a prefix and a home of its own inside the build folder, with
# no display, no desktop menu entries and no Mono or Gecko installer prompts.
# Its debugger stays off: attached to a crashing test it sometimes lets the
# test end with status 0, while without it a crash always ends in failure.
export WINEPREFIX=$build/wineprefix
export HOME=$build/wine-home
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe,winedbg.exe="
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_RUNTIME_DIR
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/.vellmora-ready" ]; then
  echo "Creating the wine prefix"
  rm -rf "$WINEPREFIX"
  quietly "$build/wineboot.log" timeout 600 wineboot --init </dev/null
  quietly "$build/wineboot.log" timeout 600 wineserver --wait
  touch "$WINEPREFIX/.vellmora-ready"
fi

# Test discovery runs at test time, so the build itself never starts wine.
quietly "$build/configure.log" cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGTest_DIR="$gtest/lib/cmake/GTest" -Dnlohmann_json_DIR="$json/share/cmake/nlohmann_json" \
  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
  -DVELLMORA_BUILD_UI=OFF -DVELLMORA_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$jobs"

# Every program of ours must carry the run-as-invoker manifest.
missing_manifest=0
while IFS= read -r -d '' exe; do
  if ! grep -q 'requestedExecutionLevel level="asInvoker"' "$exe"; then
    echo "No asInvoker manifest in ${exe#"$build"/}" >&2
    missing_manifest=1
  fi
done < <(find "$build" \( -path "$gtest" -o -path "$WINEPREFIX" -o -name CMakeFiles \) -prune \
  -o -name '*.exe' -print0)
[ "$missing_manifest" -eq 0 ]

# One wineserver for the whole run, and wine's own background services
# started once here, detached from any output: started by the first test
# instead, they would hold its output pipe open and the test would never end.
# A server left by an interrupted run of this prefix goes first.
wineserver --kill 2>/dev/null || true
wineserver --wait
wineserver --persistent
trap 'wineserver --kill; wineserver --wait' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1
ctest --test-dir "$build" -j "$jobs" --timeout 300 --output-on-failure </dev/null
