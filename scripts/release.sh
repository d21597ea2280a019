#!/usr/bin/env bash
# Makes a release's downloads from one clean build of the checked-out commit,
# into build/dist/release-<version>/: the Windows zip, the portable Linux
# download, both Debian packages, and SHA256SUMS over them, each dated by the
# commit (SOURCE_DATE_EPOCH), so that the same commit gives the same bytes.
# First run: where CHANGELOG.md still has its "Unreleased" section, turns it
# into the section of the version in CMakeLists.txt, dated by the release
# date in cmake/Install.cmake, and stops so that the change is committed;
# a tree with changes not committed is refused.
#   scripts/release.sh
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
fail() {
  echo "release.sh: $*" >&2
  exit 1
}
version=$(sed -n 's/^project(VellmoraEditor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
epoch=$(sed -n 's/^set(VELLMORA_RELEASE_EPOCH \([0-9]*\))$/\1/p' cmake/Install.cmake)
[ -n "$version" ] && [ -n "$epoch" ] || fail "no version in CMakeLists.txt or no release date in cmake/Install.cmake"
day=$(date -u -d "@$epoch" +%Y-%m-%d)

if grep -q '^## Unreleased$' CHANGELOG.md; then
  ! grep -q "^## $version " CHANGELOG.md ||
    fail "CHANGELOG.md has a section for $version already: raise the version in CMakeLists.txt first"
  last=$(sed -n 's/^## [0-9.]* — \([0-9-]*\)$/\1/p' CHANGELOG.md | head -n 1)
  [[ -z $last || $day > $last ]] ||
    fail "the release date $day is not after the last release's, $last: raise VELLMORA_RELEASE_EPOCH in cmake/Install.cmake"
  sed -i "s/^## Unreleased\$/## $version — $day/" CHANGELOG.md
  echo "CHANGELOG.md: \"Unreleased\" is now \"$version — $day\". Commit it, then run scripts/release.sh again."
  exit 0
fi
grep -q "^## $version — $day\$" CHANGELOG.md ||
  fail "CHANGELOG.md has no section \"$version — $day\" (the version in CMakeLists.txt, the date in cmake/Install.cmake)"
[ -z "$(git status --porcelain --untracked-files=no)" ] || fail "the checkout has changes not committed: commit them first"

SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
out=$root/build/dist/release-$version
rm -rf "$out" build/release-dist build/release-win
mkdir -p "$out"
export VELLMORA_DIST=$out

# One clean build for Linux, with Debian's flags as the packages want them.
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
cmake --preset release -B build/release-dist -DVELLMORA_DEBIAN_BUILDFLAGS=ON >/dev/null
cmake --build build/release-dist -j "${JOBS:-$(nproc)}"
(cd build/release-dist && cpack -G DEB -B "$out/deb" >/dev/null)
mv "$out"/deb/*.deb "$out/"
rm -rf "$out/deb"
scripts/package-linux.sh build/release-dist >/dev/null
# And one for Windows.
scripts/package-windows.sh build/release-win >/dev/null

(cd "$out" && sha256sum -- *.deb *.tar.xz *.zip >SHA256SUMS)
echo "Release $version of $(git rev-parse --short=12 HEAD), in $out:"
cat "$out/SHA256SUMS"
