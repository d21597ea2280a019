#!/usr/bin/env bash
# Builds everything and runs every test: the suite itself, the Debian package
# and the portable Linux download made from that build, the same suite built
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer with each
# fuzz target run from its seeds (scripts/test-sanitizers.sh), and everything cross-built
# for Windows and run under wine, with the Windows download made and tried.
# Environment: JOBS (parallel build and test jobs, default: all processors).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

jobs=${JOBS:-$(nproc)}
# The ci preset's folder (CMakePresets.json); the packages are made from it.
build=build/test

# Each step is headed "== Step" and fails the run on its own.
echo "== Build and test"
cmake --preset ci >/dev/null
cmake --build --preset ci -j "$jobs"
ctest --preset ci -j "$jobs"

echo "== Debian package"
scripts/test-package.sh "$build"

echo "== Portable Linux download"
scripts/test-linux-portable.sh "$build"

echo "== Same downloads from a second build"
scripts/test-reproducible.sh "$build"

echo "== Sanitizers and fuzz targets (clang)"
scripts/test-sanitizers.sh build/sanitizers

echo "== Windows under wine"
scripts/test-windows.sh build/win

echo "== Format"
scripts/check-format.sh

echo "== Layers"
scripts/check-layers.sh

echo "== Tidy (the files this change touches)"
scripts/tidy.sh "$build"
