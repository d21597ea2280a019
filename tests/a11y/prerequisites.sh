# Sourced by the scripts that run the window from outside: what they all
# need, failing with the package to install, or skipping (77) with the reason
# only where the accessibility bus cannot start. Sets python and launcher.
# shellcheck shell=bash
skip() {
  echo "SKIPPED: $*"
  exit 77
}
missing() {
  echo "FAILED: $* (scripts/packages.sh lists it in TEST_PACKAGES)" >&2
  exit 1
}
# Debian's Python, which the python3-gi and gir1.2-atspi-2.0 packages serve.
python=/usr/bin/python3
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  if [ -x "$candidate" ]; then launcher=$candidate; fi
done
command -v Xvfb >/dev/null || missing "no Xvfb (package xvfb)"
command -v xdotool >/dev/null || missing "no xdotool (package xdotool)"
[ -x "$python" ] || missing "no $python (package python3)"
command -v dbus-run-session >/dev/null || skip "no D-Bus session: no dbus-run-session (package dbus)"
[ -n "$launcher" ] || skip "no accessibility bus: no at-spi-bus-launcher (package at-spi2-core)"
"$python" -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
  skip "no client of the accessibility bus (packages python3-gi and gir1.2-atspi-2.0)"
