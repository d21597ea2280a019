#!/usr/bin/env bash
# Installs what building the program needs and builds vellmora-editor and
# vellmora-craft into build/demo, without the tests. Used by run-demo.sh and
# screenshot.sh; extra arguments name further package lists' packages.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "$@"

build=build/demo
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target vellmora-editor vellmora-craft
