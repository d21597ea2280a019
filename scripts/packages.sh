# Debian packages each command needs; sourced by the scripts.
# shellcheck disable=SC2034
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev nlohmann-json3-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev)
WINDOWS_PACKAGES=(cmake ninja-build nlohmann-json3-dev g++-mingw-w64-x86-64-posix googletest wine wine64)
# Taking the README's screenshot: a virtual display, a keyboard driver and a
# face close to the window's MS Sans Serif.
SCREENSHOT_PACKAGES=(xvfb xdotool imagemagick fonts-liberation2)
# libFuzzer and the clang sanitizer runtimes (scripts/fuzz.sh); configuring
# still finds GoogleTest and nlohmann/json.
FUZZ_PACKAGES=(cmake ninja-build clang-14 libclang-rt-14-dev libgtest-dev nlohmann-json3-dev)
