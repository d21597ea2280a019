#!/usr/bin/env bash
# Builds the libFuzzer executables with clang (address and undefined-behaviour
# sanitizers on) and runs each for a bounded time, all at once. An input that
# breaks an invariant or crashes is copied into tests/fuzz/corpus/<target>/,
# where the normal test run replays it; the script then fails.
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]   (default 60; all targets)
# Environment: FUZZ_BUILD (build folder, default build/fuzz); FUZZ_PRESET (its
# configure preset, default fuzz; scripts/test-sanitizers.sh passes its own).
# Inputs that add coverage collect in FUZZ_BUILD/corpus/<target>, so a later
# run starts where the last one stopped.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${FUZZ_PACKAGES[@]}"

seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(catalogue locate write modfile stackrecord libraryfolders launcherfiles)
build=$(mkdir -p "${FUZZ_BUILD:-build/fuzz}" && cd "${FUZZ_BUILD:-build/fuzz}" && pwd)

cmake --preset "${FUZZ_PRESET:-fuzz}" -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/vellmora_fuzz_}"

# A whole catalogue file is 4544 bytes; the game inputs need far less, and a
# mod file of a few craft about as much.
max_len() { case $1 in catalogue) echo 5000 ;; modfile) echo 8192 ;; *) echo 4096 ;; esac; }

# The sanitizers' run-time options of the test run (CMakePresets.json).
eval "$(cmake -DPRESET=sanitizer-options -P cmake/PresetEnvironment.cmake)"
pids=()
for target in "${targets[@]}"; do
  work=$build/corpus/$target
  found=$build/found/$target
  mkdir -p "$work" "$found"
  "$build/tests/fuzz/vellmora_fuzz_$target" "$work" "tests/fuzz/corpus/$target" \
    -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=20 \
    -print_final_stats=1 -artifact_prefix="$found/" >"$build/$target.log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  exit_code=0
  wait "${pids[$i]}" || exit_code=$?
  log=$build/$target.log
  # The last status line carries the coverage: "#N DONE cov: C ft: F corp: ...".
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 | sed 's/^#[0-9]*[[:space:]]*DONE *//' || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  echo "$target: ${execs:-?} executions; ${done_line:-no final status, see $log}"
  for input in "$build/found/$target"/*; do
    [ -e "$input" ] || continue
    kept=tests/fuzz/corpus/$target/$(basename "$input")
    cp "$input" "$kept"
    rm "$input"
    echo "  kept $kept as a regression input" >&2
    status=1
  done
  if [ "$exit_code" -ne 0 ]; then
    echo "  $target stopped with status $exit_code; see $log" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || { echo "Fuzzing found failures; see the logs in $build" >&2; exit 1; }
