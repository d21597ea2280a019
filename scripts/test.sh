#!/usr/bin/env bash
# Builds everything and runs every test: the suite itself, the Debian package
# and the portable Linux download made from that build, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, and everything cross-built
# for Windows and run under wine, with the Windows download made and tried.
# Environment: JOBS (parallel build and test jobs, default: all processors).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/packages.sh
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

jobs=${JOBS:-$(nproc)}
build=build/test
echo "== Build and test"
# The packages are made from this build: Debian's hardening flags.
cmake --preset dev -B "$build" -DVELLMORA_WERROR=ON -DVELLMORA_DEBIAN_BUILDFLAGS=ON >/dev/null
cmake --build "$build" -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -j "$jobs" --output-on-failure

echo "== Debian package"
scripts/test-package.sh "$build"

echo "== Portable Linux download"
scripts/test-linux-portable.sh "$build"

echo "== Sanitizers"
scripts/test-sanitizers.sh build/sanitizers

echo "== Windows under wine"
scripts/test-windows.sh build/win
