#!/usr/bin/env bash
# Names the frames of sanitizer reports, which the sanitizer runs print
# unsymbolized (symbolize=0 in CMakePresets.json's sanitizer options): a
# symbolizer started inside a dying program is slow, and a report from a
# thread still running while the program ends lost its stack to the end of
# the program. Each frame "#3 0x7f... (/path/prog+0x1234)" gets the function
# and source line addr2line finds there.
#   scripts/symbolize-stacks.sh [REPORT...]   (default: standard input)
set -euo pipefail
frame='^( *#[0-9]+ 0x[0-9a-f]+) +\((.+)\+(0x[0-9a-f]+)\)$'
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ $frame ]]; then
    module=${BASH_REMATCH[2]}
    offset=${BASH_REMATCH[3]}
    where=$(addr2line -C -f -e "$module" "$offset" 2>/dev/null | paste -sd ' ' - || true)
    printf '%s in %s (%s+%s)\n' "${BASH_REMATCH[1]}" "${where:-??}" "$module" "$offset"
  else
    printf '%s\n' "$line"
  fi
done < <(cat -- "$@")
