#!/usr/bin/env bash
# Measures the window's start-up against a bare Qt Widgets window of the same
# Qt with a comparable set of controls (tests/bench/BareWindow.cpp): the time
# from exec to the mapped window and the peak resident memory, as medians of
# pairs run alternately in one go on a virtual X display. Release build in
# build/bench.
#   scripts/bench-startup.sh [PAIRS]      (default 21)
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
pairs=${1:-21}

build=build/bench
cmake --preset release -B "$build" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target vellmora-editor vellmora-craft vellmora_bare_window >/dev/null

work=$(mktemp -d)
at_exit "rm -rf '$work'"
"$build/tools/vellmora-craft" make-demo "$work/game" >/dev/null
start_xvfb "$work/xvfb.log"
export QT_QPA_PLATFORM=xcb

# Debian's own interpreter, where python3-xlib is installed.
/usr/bin/python3 scripts/startup-timer.py "$pairs" \
  "$work/game" -- "$root/$build/app/vellmora-editor" ++ "$work" -- "$root/$build/tests/bench/vellmora_bare_window"
