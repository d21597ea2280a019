#!/usr/bin/env bash
# Builds the whole project with g++ under AddressSanitizer and
# UndefinedBehaviorSanitizer (every report fatal) in a build folder of its own,
# and runs every test there. Any sanitizer report fails the run, including one
# from a program that a test starts and expects to fail.
#   scripts/test-sanitizers.sh [BUILD_FOLDER [CMAKE_OPTION...]]
#   (default build/sanitizers; e.g. -DVELLMORA_BUILD_UI=OFF)
# Environment: JOBS (parallel build and test jobs, default: all processors).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

build=$(mkdir -p "${1:-build/sanitizers}" && cd "${1:-build/sanitizers}" && pwd)
shift $(($# > 0 ? 1 : 0))
jobs=${JOBS:-$(nproc)}

# No report may pass unseen, even from a program a test starts and expects to
# fail, nor lose its stack to the end of the program while a thread still
# writes it (the options print stacks unsymbolized, named here at the end):
# address and leak reports also go to files, checked at the end, and an
# undefined-behaviour report (which GCC's runtime prints only to stderr) ends
# the process with SIGABRT, an outcome no test expects.
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
eval "$(cmake -DPRESET=sanitizers -P cmake/PresetEnvironment.cmake)"
export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/asan"
ulimit -c 0

# The build and the run-time options are the sanitizers presets
# (CMakePresets.json): -O1 keeps the traces readable and the run quick;
# assertions stay on; GCC warns of uninitialised values falsely under the
# sanitizers (its manual advises against -Werror with them), so only such a
# build leaves that warning out (cmake/Warnings.cmake); benchmarks measure
# nothing useful here.
cmake --preset sanitizers -B "$build" "$@" >/dev/null
status=0
cmake --build "$build" -j "$jobs" || status=$?
if [ "$status" -eq 0 ]; then
  ctest --test-dir "$build" -j "$jobs" --output-on-failure || status=$?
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
