#!/usr/bin/env bash
# Makes the portable Linux download (scripts/package-linux.sh) and tries it
# as a player without apt would in minimal roots of Debian 11, 12 and 13
# (scripts/test-portable-root.sh, which says what is tried). Each root is
# made once and kept in VELLMORA_CACHE (default ~/.cache/vellmora); the time
# each took is said. Needs root, or sudo without a password.
#   scripts/test-linux-portable.sh [BUILD_FOLDER]     (default build/release)
# Environment: VELLMORA_PORTABLE_SUITES (default: bullseye bookworm trixie).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${LINUX_PORTABLE_TEST_PACKAGES[@]}"
build=$(mkdir -p "${1:-build/release}" && cd "${1:-build/release}" && pwd)
tarball=$(scripts/package-linux.sh "$build" | tail -n 1)
# README.md shows the table of host libraries that the launchers are made from.
while IFS=$'\t' read -r soname debian fedora arch opensuse; do
  grep -qF "| \`$soname\` | \`$debian\` | \`$fedora\` | \`$arch\` | \`$opensuse\` |" README.md || {
    echo "README.md's table of host libraries lacks, or differs from, the row of $soname" >&2
    exit 1
  }
done < <(grep -v '^#' packaging/linux/host-libraries.tsv)
read -r -a suites <<<"${VELLMORA_PORTABLE_SUITES:-bullseye bookworm trixie}"
for suite in "${suites[@]}"; do
  scripts/test-portable-root.sh "$suite" "$tarball" "$build"
done
echo "$(basename "$tarball") tried in Debian ${suites[*]} (${SECONDS}s)"
