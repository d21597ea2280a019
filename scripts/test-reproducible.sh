#!/usr/bin/env bash
# Checks that the same commit gives the same downloads wherever and whenever
# it is built: the portable Linux download and the two Debian packages made
# from BUILD_FOLDER, and again from the programs alone rebuilt in a second
# folder elsewhere with the same preset, must be byte for byte the same.
# Says which files differ when they do.
#   scripts/test-reproducible.sh BUILD_FOLDER [PRESET]     (default preset ci)
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
build=$(cd "${1:?usage: scripts/test-reproducible.sh BUILD_FOLDER [PRESET]}" && pwd)
preset=${2:-ci}
fail() {
  echo "Reproducible build test failed: $*" >&2
  exit 1
}
started=$SECONDS
# Archives dated by the commit, as scripts/release.sh dates them.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
at_exit "rm -rf '$work'"
# Every download of a build folder, into a folder of its own.
downloads() {
  local from=$1 into=$2
  mkdir -p "$into"
  VELLMORA_DIST=$into quietly "$into.linux.log" scripts/package-linux.sh "$from"
  (cd "$from" && quietly "$into.cpack.log" cpack -G DEB -B "$into/deb") || fail "cpack in $from"
  mv "$into"/deb/*.deb "$into/"
  rm -rf "$into/deb"
}
# moc's files from before they named headers by include folder, which CMake
# does not make again when only that changes: made anew.
if grep -rqs --include='moc_*.cpp' '^#include "\.\./' "$build"; then
  rm -rf "$build"/*/*_autogen
fi
# Up to date first, as the packages take the manual pages too.
quietly "$work/first-build.log" cmake --build "$build" -j "${JOBS:-$(nproc)}"
downloads "$build" "$work/first"

# Elsewhere, later, without the tests: only what the downloads hold.
second=$work/second-build
quietly "$work/configure.log" cmake --preset "$preset" -B "$second" -DBUILD_TESTING=OFF
quietly "$work/build.log" cmake --build "$second" -j "${JOBS:-$(nproc)}"
downloads "$second" "$work/second"

for file in "$work"/first/*; do
  name=$(basename "$file")
  [ -f "$work/second/$name" ] || fail "the second build made no $name"
  cmp -s "$file" "$work/second/$name" && continue
  # What differs, to mend it: the members' names, owners, times and bytes.
  for made in "$file" "$work/second/$name"; do
    mkdir "$made.d"
    case $name in
    *.deb) dpkg-deb -c "$made" | sort -k 6 >"$made.list" && dpkg-deb -R "$made" "$made.d" ;;
    *) tar -tvf "$made" >"$made.list" && tar -xf "$made" -C "$made.d" ;;
    esac
  done
  diff "$file.list" "$work/second/$name.list" >&2 || true
  diff -rq "$file.d" "$work/second/$name.d" >&2 || true
  fail "$name differs between two builds of the same commit"
done
echo "Two builds of $(git rev-parse --short=12 HEAD) give the same $(cd "$work/first" && echo *) ($((SECONDS - started))s)"
