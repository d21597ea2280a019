# Debian packages each command needs; sourced by the scripts.
# shellcheck disable=SC2034
# fonts-liberation2: the face the window shows in place of MS Sans Serif;
# fonts-liberation: its narrow face, for captions the regular one cannot fit.
# help2man: the manual pages, made from the programs' --help.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev nlohmann-json3-dev libcli11-dev fonts-liberation2 fonts-liberation
  help2man)
# python3-jsonschema: every mod file the tests export is checked against its schema.
# libreoffice-calc-nogui: a sheet of the craft table goes through a real spreadsheet program and back.
# The window over the accessibility bus (tests/a11y): a virtual display and a
# keyboard driver, a D-Bus session, the bus and its Python client.
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev python3-jsonschema xvfb xdotool dbus at-spi2-core python3-gi
  gir1.2-atspi-2.0 libreoffice-calc-nogui)
# The window walked with a screen reader (tests/a11y/run-orca-test.sh, built
# with VELLMORA_ORCA_TEST): Orca, speaking through speech-dispatcher (its dummy
# output here, espeak-ng its voice elsewhere), under the openbox window manager.
ORCA_TEST_PACKAGES=(orca speech-dispatcher speech-dispatcher-espeak-ng espeak-ng openbox)
# Making and checking the Debian packages: dpkg-buildflags and dpkg-shlibdeps,
# lintian, appstreamcli validate and compose, desktop-file-validate, man,
# bash-completion's loader, and file for the icons' sizes; the MIME database,
# gio and xdg-mime for the desktop's "Open with".
PACKAGE_PACKAGES=(dpkg-dev lintian appstream appstream-compose desktop-file-utils man-db bash-completion file
  shared-mime-info libglib2.0-bin xdg-utils)
# The portable Linux download (scripts/package-linux.sh): patchelf places the
# libraries, objdump measures the glibc they need, qtpaths6 finds Qt's plugins;
# qt6-wayland's plugins go along for desktops without X.
PACKAGE_LINUX_PACKAGES=(patchelf binutils qt6-base-dev-tools qt6-wayland libxcursor1 fonts-liberation2 fonts-liberation)
# Trying it in minimal Debian roots on a virtual X display and a headless
# Wayland compositor (scripts/test-linux-portable.sh).
LINUX_PORTABLE_TEST_PACKAGES=(mmdebstrap zstd xvfb xdotool weston desktop-file-utils)
WINDOWS_PACKAGES=(cmake ninja-build nlohmann-json3-dev libcli11-dev g++-mingw-w64-x86-64-posix googletest wine wine64
  xvfb xdotool unzip fonts-liberation2 fonts-liberation)
# Qt cross-built for Windows from Debian's qt6-base source package, with the
# host's Qt tools (scripts/build-qt-windows.sh).
QT_WINDOWS_PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools
  dpkg-dev xz-utils perl)
# Packing the Windows download.
PACKAGE_WINDOWS_PACKAGES=(zip unzip)
# Timing the window's start-up (scripts/bench-startup.sh).
BENCH_PACKAGES=(xvfb python3-xlib)
# Taking the README's screenshot: a virtual display and a keyboard driver.
SCREENSHOT_PACKAGES=(xvfb xdotool imagemagick)
# libFuzzer and the clang sanitizer runtimes (scripts/fuzz.sh); configuring
# still finds GoogleTest, nlohmann/json and CLI11.
FUZZ_PACKAGES=(cmake ninja-build clang-14 libclang-rt-14-dev libgtest-dev nlohmann-json3-dev libcli11-dev)
# The style checks: scripts/check-format.sh and scripts/tidy.sh.
LINT_PACKAGES=(clang-format-14 clang-tidy-14)
