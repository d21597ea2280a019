#!/usr/bin/env bash
# Makes the two Debian packages from a finished build and checks them without
# installing them: names, Depends and Recommends (the command-line tool pulls
# in no Qt), the files each holds, both programs run from a copy unpacked in a
# temporary folder, the manual pages as man renders them, the bash completion
# as bash-completion loads it, the desktop entry and its "Open with" for mod
# files (scripts/test-open-with.sh), AppStream's validate and
# compose (which needs the icon), and lintian with every tag shown.
#   scripts/test-package.sh BUILD_FOLDER
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${PACKAGE_PACKAGES[@]}"

build=$(cd "${1:?usage: scripts/test-package.sh BUILD_FOLDER}" && pwd)
version=$(project_version "$build")

work=$(mktemp -d)
at_exit "rm -rf '$work'"
fail() {
  echo "Package test failed: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack"; }
craft=$work/out/vellmora-craft_${version}_amd64.deb
editor=$work/out/vellmora-editor_${version}_amd64.deb
for deb in "$craft" "$editor"; do
  [ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$(basename "$deb"): version $(dpkg-deb -f "$deb" Version)"
done
[ "$(dpkg-deb -f "$craft" Package)" = vellmora-craft ] || fail "package name of $(basename "$craft")"
[ "$(dpkg-deb -f "$editor" Package)" = vellmora-editor ] || fail "package name of $(basename "$editor")"

# `field` of `deb` names each of the packages after it.
has() {
  local deb=$1 field=$2 value
  value=$(dpkg-deb -f "$deb" "$field")
  shift 2
  for package in "$@"; do
    [[ ", $value," == *", $package "* || ", $value," == *", $package,"* ]] || fail "$(basename "$deb"): $field lacks $package: $value"
  done
}
has "$craft" Depends libstdc++6 libc6
has "$editor" Depends libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6
has "$editor" Recommends fonts-liberation fonts-liberation2 qt6-wayland
[[ $(dpkg-deb -f "$craft" Depends) != *qt* ]] || fail "vellmora-craft depends on Qt: $(dpkg-deb -f "$craft" Depends)"

# Each package's own files, unpacked apart; the programs run from there against the system's Qt.
contents() {
  local deb=$1 into=$2
  shift 2
  dpkg-deb -x "$deb" "$into"
  for expected in "$@"; do
    [ -f "$into/$expected" ] || fail "$(basename "$deb") holds no $expected"
  done
  cmp -s "$into/usr/share/doc/$(dpkg-deb -f "$deb" Package)/copyright" LICENSE || fail "$(basename "$deb"): the copyright file is not the licence"
}
doc=usr/share/doc
contents "$craft" "$work/craft" usr/bin/vellmora-craft usr/share/man/man1/vellmora-craft.1.gz \
  usr/share/bash-completion/completions/vellmora-craft \
  "$doc"/vellmora-craft/{copyright,changelog.gz,README.md,mod-files.md,mod-file.schema.json,mod-stack.schema.json,json-output.md}
icons=()
for size in 16 32 48 64 128 256; do icons+=("usr/share/icons/hicolor/${size}x${size}/apps/vellmora-editor.png"); done
contents "$editor" "$work/editor" usr/bin/vellmora-editor usr/share/man/man1/vellmora-editor.1.gz \
  usr/share/applications/vellmora-editor.desktop usr/share/mime/packages/vellmora-editor.xml "${icons[@]}" "$doc"/vellmora-editor/{copyright,changelog.gz,README.md}
[ ! -e "$work/editor/usr/bin/vellmora-craft" ] || fail "vellmora-editor holds vellmora-craft too"
for size in 16 32 48 64 128 256; do
  file "$work/editor/usr/share/icons/hicolor/${size}x${size}/apps/vellmora-editor.png" | grep -q "PNG image data, $size x $size," ||
    fail "the ${size}x$size icon is not a PNG of that size"
done

tool=$work/craft/usr/bin/vellmora-craft
# The release and, in a git checkout, the commit.
commit=$(git rev-parse --short=12 HEAD 2>/dev/null) && { git diff-index --quiet HEAD -- || commit=$commit-dirty; }
said="$version${commit:+ (commit $commit)}"
[ "$("$tool" --version)" = "vellmora-craft $said" ] || fail "vellmora-craft --version says: $("$tool" --version)"
[ "$("$work/editor/usr/bin/vellmora-editor" --version)" = "vellmora-editor $said" ] || fail "vellmora-editor --version"
"$work/editor/usr/bin/vellmora-editor" --help | grep -q "^Usage: vellmora-editor" || fail "vellmora-editor --help"
"$tool" make-demo "$work/demo" >/dev/null || fail "make-demo"
"$tool" --dir "$work/demo" show 1 >/dev/null || fail "show on the demo folder"

# The manual pages as man shows them, with groff's warnings (which fail).
for page in "$work"/craft/usr/share/man/man1/vellmora-craft.1.gz "$work"/editor/usr/share/man/man1/vellmora-editor.1.gz; do
  name=$(basename "$page" .1.gz)
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man.log") || fail "man -l $name"
  [ ! -s "$work/man.log" ] || { cat "$work/man.log" >&2; fail "man warns of $name's page"; }
  grep -q "^NAME" <<<"$rendered" && grep -Eq "^ *$name +- " <<<"$rendered" && grep -q "^SYNOPSIS" <<<"$rendered" ||
    fail "$name's page lacks its NAME or SYNOPSIS: $rendered"
done
grep -q "^ *make-demo DIR" <<<"$(MANWIDTH=80 man -l "$work/craft/usr/share/man/man1/vellmora-craft.1.gz")" ||
  fail "vellmora-craft's page lists no commands"

# bash-completion finds the completion by the command's name where the
# package puts it, and completes a command, an option and a field name.
complete_words() {
  # shellcheck disable=SC2016
  PATH="$work/craft/usr/bin:$PATH" XDG_DATA_DIRS="$work/craft/usr/share" bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion vellmora-craft || exit 3
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    "$(complete -p vellmora-craft | sed "s/.*-F \([^ ]*\) .*/\1/")" vellmora-craft "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$@"
}
[ "$(complete_words vellmora-craft ap)" = apply ] || fail "completing 'ap' gives: $(complete_words vellmora-craft ap)"
[ "$(complete_words vellmora-craft apply --dr)" = --dry-run ] || fail "completing 'apply --dr' gives: $(complete_words vellmora-craft apply --dr)"
[ "$(complete_words vellmora-craft disa)" = disable ] || fail "completing 'disa' gives: $(complete_words vellmora-craft disa)"
[ "$(complete_words vellmora-craft set 1 Pit)" = Pitch= ] || fail "completing 'set 1 Pit' gives: $(complete_words vellmora-craft set 1 Pit)"
grep -qx 1 <<<"$(complete_words vellmora-craft --dir "$work/demo" show "")" || fail "no position 1 among show's completions"

desktop-file-validate "$work/editor/usr/share/applications/vellmora-editor.desktop" || fail "desktop-file-validate"
scripts/test-open-with.sh "$work/editor" "$tool"
metainfo=("$work"/editor/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no AppStream metainfo"
appstreamcli validate --no-net "${metainfo[@]}" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
# What a software centre's catalogue is made of: the component, with its icon.
appstreamcli compose --no-net --no-color --origin=vellmora --result-root="$work/catalogue" "$work/editor" \
  >"$work/compose.log" 2>&1 || { cat "$work/compose.log" >&2; fail "appstreamcli compose"; }
catalogue=$(zcat "$work"/catalogue/usr/share/swcatalog/xml/vellmora.xml.gz)
grep -q '<icon type="cached" width="64" height="64">' <<<"$catalogue" ||
  { cat "$work/compose.log" >&2; fail "appstreamcli compose gives the component no icon: $catalogue"; }

# Every tag, down to pedantic and informational ones, fails; the packages need
# no overrides. Lintian's note on running as root is noise here.
lintian --pedantic -I --fail-on error,warning,info,pedantic "$craft" "$editor" >"$work/lintian.log" 2>&1 ||
  { grep -v 'running with root privileges' "$work/lintian.log" >&2; fail "lintian"; }
grep -v 'running with root privileges' "$work/lintian.log" >&2 || true
echo "Packages $(basename "$craft") and $(basename "$editor") checked"
