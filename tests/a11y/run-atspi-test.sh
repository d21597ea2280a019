#!/usr/bin/env bash
# run-atspi-test.sh EDITOR CRAFT_TOOL: the window as a screen reader meets it,
# from outside the process over the desktop's accessibility bus (AT-SPI), on
# a virtual X display of its own. Exits 77 (skipped) with the reason only when
# the bus cannot start here; a missing display or keyboard driver fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/a11y/prerequisites.sh
source "$here/prerequisites.sh"
exec dbus-run-session -- "$python" "$here/atspi_test.py" "$launcher" "$@"
