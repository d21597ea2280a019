#!/usr/bin/env bash
# Builds the whole project with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (every report fatal) in a build folder of its own,
# the libFuzzer targets with it, runs every test there, then each fuzz target
# for a few seconds from its seeds (scripts/fuzz.sh). One build serves three
# checks: the sanitizers, code that only GCC accepts, and the fuzz targets.
# Any sanitizer report fails the run, including one from a program that a test
# starts and expects to fail.
#   scripts/test-sanitizers.sh [BUILD_FOLDER [CMAKE_OPTION...]]
#   (default build/sanitizers; e.g. -DVELLMORA_BUILD_UI=OFF)
# Environment: JOBS (parallel build and test jobs, default: all processors);
# FUZZ_SECONDS (per target, default 5).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

build=$(mkdir -p "${1:-build/sanitizers}" && cd "${1:-build/sanitizers}" && pwd)
shift $(($# > 0 ? 1 : 0))
jobs=${JOBS:-$(nproc)}

# No report may pass unseen, even from a program a test starts and expects to
# fail, nor lose its stack to the end of the program while a thread still
# writes it (the options print stacks unsymbolized, named here at the end):
# address, leak and undefined-behaviour reports also go to files, checked at
# the end, and an undefined-behaviour report ends the process with SIGABRT,
# an outcome no test expects.
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
eval "$(cmake -DPRESET=sanitizers -P cmake/PresetEnvironment.cmake)"
export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/asan"
export UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$reports/ubsan"
ulimit -c 0

# The build is the clang-sanitizers preset, the run-time options the
# sanitizers test preset (CMakePresets.json): -O1 keeps the traces readable
# and the run quick; assertions stay on; benchmarks measure nothing useful
# here. (The sanitizers preset builds the same with g++, for a run by hand.)
cmake --preset clang-sanitizers -B "$build" "$@" >/dev/null
status=0
cmake --build "$build" -j "$jobs" || status=$?
if [ "$status" -eq 0 ]; then
  ctest --test-dir "$build" -j "$jobs" --output-on-failure || status=$?
fi
# The fuzz targets from their seeds; what they find is kept as a seed and fails the run.
if [ "$status" -eq 0 ]; then
  FUZZ_BUILD=$build FUZZ_PRESET=clang-sanitizers scripts/fuzz.sh "${FUZZ_SECONDS:-5}" || status=$?
fi

found=("$reports"/*)
if [ -e "${found[0]}" ]; then
  for report in "${found[@]}"; do
    echo "=== ${report#"$build"/}" >&2
    scripts/symbolize-stacks.sh "$report" >&2
  done
  echo "Sanitizer reports: ${#found[@]}" >&2
  status=1
fi
exit "$status"
