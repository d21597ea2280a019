#!/usr/bin/env bash
# Checks that C++ files are laid out as .clang-format says, with Debian 12's
# clang-format-14; names each file that is not and exits 1. Changes nothing.
#   scripts/check-format.sh [FILE...]     (default: every tracked .cpp and .h)
# scripts/check-format.sh --fix [FILE...] rewrites them in place instead.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${LINT_PACKAGES[@]}"

fix=0
if [ "${1:-}" = --fix ]; then
  fix=1
  shift
fi
files=("$@")
[ "${#files[@]}" -gt 0 ] || mapfile -t files < <(git ls-files '*.cpp' '*.h')

if [ "$fix" -eq 1 ]; then
  clang-format-14 --style=file -i "${files[@]}"
  exit 0
fi
unformatted=0
for file in "${files[@]}"; do
  if ! clang-format-14 --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
    changed=$(clang-format-14 --style=file "$file" | diff "$file" - | grep -c '^<' || true)
    echo "$file: $changed lines are not as .clang-format lays them out" >&2
    unformatted=$((unformatted + 1))
  fi
done
if [ "$unformatted" -ne 0 ]; then
  echo "$unformatted of ${#files[@]} files need scripts/check-format.sh --fix" >&2
  exit 1
fi
echo "Format: ${#files[@]} files as .clang-format lays them out"
