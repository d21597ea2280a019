#!/usr/bin/env bash
# Makes the Debian package from a finished build and checks it without
# installing it: its name and Depends, both programs run from a copy of its
# files unpacked in a temporary folder, its AppStream metainfo, and lintian.
#   scripts/test-package.sh BUILD_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source scripts/packages.sh
scripts/install-deps.sh "${PACKAGE_PACKAGES[@]}"

build=$(cd "${1:?usage: scripts/test-package.sh BUILD_FOLDER}" && pwd)
version=$(sed -n 's/^inline constexpr std::string_view kVersion = "\(.*\)";$/\1/p' "$build/generated/vellmora/Version.h")
[ -n "$version" ] || { echo "No version in $build/generated/vellmora/Version.h" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "Package test failed: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$work/out/vellmora-editor_${version}_amd64.deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = vellmora-editor ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
for runtime in libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6; do
  [[ ", $depends" == *", $runtime "* ]] || fail "Depends lacks $runtime: $depends"
done

files=$work/root
dpkg-deb -x "$deb" "$files"
for expected in usr/bin/vellmora-craft usr/bin/vellmora-editor usr/share/applications/vellmora-editor.desktop \
  usr/share/icons/hicolor/32x32/apps/vellmora-editor.png usr/share/doc/vellmora-editor/copyright; do
  [ -f "$files/$expected" ] || fail "no $expected"
done
cmp -s "$files/usr/share/doc/vellmora-editor/copyright" LICENSE || fail "the copyright file is not the licence"

# The programs as unpacked, against the system's Qt.
[ "$("$files/usr/bin/vellmora-craft" --version)" = "vellmora-craft $version" ] || fail "vellmora-craft --version"
[ "$("$files/usr/bin/vellmora-editor" --version)" = "vellmora-editor $version" ] || fail "vellmora-editor --version"
"$files/usr/bin/vellmora-editor" --help | grep -q "^Usage: vellmora-editor" || fail "vellmora-editor --help"
"$files/usr/bin/vellmora-craft" make-demo "$work/demo" >/dev/null || fail "make-demo"
"$files/usr/bin/vellmora-craft" --dir "$work/demo" show 1 >/dev/null || fail "show on the demo folder"

metainfo=("$files"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo"
appstreamcli validate --no-net "${metainfo[@]}" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }

# Warnings (e.g. no manual pages) are reported, errors fail. Lintian's note on running as root is noise here.
lintian --fail-on error "$deb" 2> >(grep -v 'running with root privileges' >&2) || fail "lintian"
echo "Package $(basename "$deb") checked"
