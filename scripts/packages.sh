# Debian packages each command needs; sourced by the scripts.
# shellcheck disable=SC2034
# fonts-liberation2: the face the window shows in place of MS Sans Serif.
BUILD_PACKAGES=(cmake ninja-build g++ qt6-base-dev nlohmann-json3-dev fonts-liberation2)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev)
WINDOWS_PACKAGES=(cmake ninja-build nlohmann-json3-dev g++-mingw-w64-x86-64-posix googletest wine wine64)
# Taking the README's screenshot: a virtual display and a keyboard driver.
SCREENSHOT_PACKAGES=(xvfb xdotool imagemagick)
# libFuzzer and the clang sanitizer runtimes (scripts/fuzz.sh); configuring
# still finds GoogleTest and nlohmann/json.
FUZZ_PACKAGES=(cmake ninja-build clang-14 libclang-rt-14-dev libgtest-dev nlohmann-json3-dev)
