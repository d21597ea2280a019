#!/usr/bin/env bash
# Checks that the Windows download is the same zip from two builds of the
# same commit: made from BUILD_FOLDER's cross build (default build/win), and
# again from the programs alone cross-built in a second folder elsewhere,
# later; says which files differ when they do. Needs what
# scripts/package-windows.sh needs (the first run builds Qt for Windows).
#   scripts/test-zip-reproducible.sh [BUILD_FOLDER]
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
first=$(mkdir -p "${1:-build/win}" && cd "${1:-build/win}" && pwd)
started=$SECONDS
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
work=$(mktemp -d)
at_exit "rm -rf '$work'"

VELLMORA_DIST=$work/first scripts/package-windows.sh "$first" >/dev/null
VELLMORA_DIST=$work/second VELLMORA_WINDOWS_TARGETS="vellmora-editor vellmora-craft" \
  scripts/package-windows.sh "$work/second-build" >/dev/null
zip=$(cd "$work/first" && echo *.zip)
if ! cmp -s "$work/first/$zip" "$work/second/$zip"; then
  for made in first second; do
    unzip -Z -l "$work/$made/$zip" | sed 1,2d >"$work/$made.list"
    unzip -q "$work/$made/$zip" -d "$work/$made.d"
  done
  diff "$work/first.list" "$work/second.list" >&2 || true
  diff -rq "$work/first.d" "$work/second.d" >&2 || true
  echo "$zip differs between two builds of the same commit" >&2
  exit 1
fi
echo "Two builds of $(git rev-parse --short=12 HEAD) give the same $zip ($((SECONDS - started))s)"
