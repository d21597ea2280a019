#!/usr/bin/env bash
# Runs clang-tidy-14 with the project's .clang-tidy over the C++ files a
# change touches: the .cpp files changed since the branch left main (or
# VELLMORA_TIDY_BASE), committed or not, and for a changed header the .cpp of
# its unit. Any finding fails. --all takes every .cpp of the build instead
# (minutes on two cores: not for every test run).
#   scripts/tidy.sh [--all] [BUILD_FOLDER]     (default build/dev)
# The build folder needs its compile_commands.json (every preset writes one).
# Environment: JOBS (parallel clang-tidy runs for --all, default: all processors).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${LINT_PACKAGES[@]}"

all=0
if [ "${1:-}" = --all ]; then
  all=1
  shift
fi
build=${1:-build/dev}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "No $build/compile_commands.json: configure the build first (cmake --preset ...)" >&2
  exit 1
fi

# The project's own units this build compiles, as paths from the root.
mapfile -t compiled < <(sed -n 's|^ *"file": "'"$root"'/\(.*\.cpp\)",*$|\1|p' "$build/compile_commands.json" |
  grep -v '_autogen/' | sort -u)

if [ "$all" -eq 1 ]; then
  files=("${compiled[@]}")
else
  base=${VELLMORA_TIDY_BASE:-main}
  if git rev-parse -q --verify "$base" >/dev/null; then
    since=$(git merge-base HEAD "$base")
  else
    since=HEAD
  fi
  mapfile -t changed < <({ git diff --name-only "$since" -- '*.cpp' '*.h'; git ls-files --others --exclude-standard -- '*.cpp' '*.h'; } |
    sed 's/\.h$/.cpp/' | sort -u)
  declare -A in_build=()
  for file in "${compiled[@]}"; do in_build[$file]=1; done
  files=()
  for file in "${changed[@]}"; do
    [ -z "${in_build[$file]:-}" ] || files+=("$file")
  done
fi
if [ "${#files[@]}" -eq 0 ]; then
  echo "Tidy: no C++ unit of this build changed"
  exit 0
fi
if [ "$all" -eq 1 ]; then
  run-clang-tidy-14 -quiet -p "$build" -j "${JOBS:-$(nproc)}" "${files[@]/#/$root/}" >"$build/tidy.log" 2>&1 || {
    grep -E 'warning:|error:' "$build/tidy.log" >&2 || cat "$build/tidy.log" >&2
    exit 1
  }
else
  clang-tidy-14 --quiet -p "$build" "${files[@]}"
fi
echo "Tidy: ${#files[@]} files without a finding"
