#!/usr/bin/env bash
# run-atspi-test.sh EDITOR CRAFT_TOOL: the window as a screen reader meets it,
# from outside the process over the desktop's accessibility bus (AT-SPI), on
# a virtual X display of its own. Exits 77 (skipped) with the reason when the
# display or the bus cannot start here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip() {
  echo "SKIPPED: $*"
  exit 77
}
# Debian's Python, which the python3-gi and gir1.2-atspi-2.0 packages serve.
python=/usr/bin/python3
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  if [ -x "$candidate" ]; then launcher=$candidate; fi
done
command -v Xvfb >/dev/null || skip "no Xvfb (package xvfb)"
command -v dbus-run-session >/dev/null || skip "no dbus-run-session (package dbus-bin)"
[ -n "$launcher" ] || skip "no at-spi-bus-launcher (package at-spi2-core)"
[ -x "$python" ] || skip "no $python"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  skip "no AT-SPI client for Python (packages python3-gi and gir1.2-atspi-2.0)"
command -v xdotool >/dev/null || skip "no xdotool (package xdotool)"
exec dbus-run-session -- "$python" "$here/atspi_test.py" "$launcher" "$@"
