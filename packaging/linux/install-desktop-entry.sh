#!/bin/sh
# Puts Vellmora Editor in the desktop's menu for this user, started from this
# folder, with its icon and "Open with" for mod files:
#   ./install-desktop-entry.sh            (again after moving the folder)
#   ./install-desktop-entry.sh --remove
set -e
here=$(dirname "$(readlink -f "$0")")
data=${XDG_DATA_HOME:-$HOME/.local/share}
entry=$data/applications/vellmora-editor.desktop
types=$data/mime/packages/vellmora-editor.xml
sizes="16 32 48 64 128 256"

# Brings the desktop's caches up to date where it has the tools.
refresh() {
  if command -v update-mime-database >/dev/null 2>&1; then update-mime-database "$data/mime" >/dev/null 2>&1 || true; fi
  if command -v update-desktop-database >/dev/null 2>&1; then update-desktop-database "$data/applications" || true; fi
}

case ${1:-} in
--remove)
  rm -f "$entry" "$types"
  for size in $sizes; do rm -f "$data/icons/hicolor/${size}x$size/apps/vellmora-editor.png"; done
  refresh
  echo "Removed Vellmora Editor from the menu"
  exit 0
  ;;
"") ;;
*)
  echo "Usage: $0 [--remove]" >&2
  exit 2
  ;;
esac

# The desktop entry quotes the command in double quotes, where " ` $ \ would
# need escapes of two kinds; a % there is still taken for a field code by
# GLib, which then cannot find the program; and an entry holds UTF-8 text
# without control characters. A folder named so is simpler moved.
refuse() {
  echo "The folder's name holds $1, which the menu entry cannot name:" >&2
  printf '  %s\n' "$here" >&2
  echo "Move or rename the folder, then run this again." >&2
  exit 1
}
case $here in
*'"'* | *'`'* | *'$'* | *\\* | *%*) refuse "one of \" \` \$ \\ %" ;;
*[[:cntrl:]]*) refuse "a tab, a line break or another control character" ;;
esac
if command -v iconv >/dev/null 2>&1 && ! printf '%s' "$here" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
  refuse "bytes that are not UTF-8 text"
fi

mkdir -p "$data/applications" "$data/mime/packages"
sed "s|^Exec=.*|Exec=\"$(printf '%s\n' "$here/vellmora-editor" | sed 's/[|&\\]/\\&/g')\" %f|" \
  "$here/share/applications/vellmora-editor.desktop" >"$entry.new"
# The desktop's own check where it has one, under the name it wants, before
# the entry takes its place.
if command -v desktop-file-validate >/dev/null 2>&1; then
  check=$(mktemp -d)
  cp "$entry.new" "$check/vellmora-editor.desktop"
  if ! desktop-file-validate "$check/vellmora-editor.desktop" >&2; then
    rm -rf "$check" "$entry.new"
    echo "The menu entry for this folder is not valid (above); nothing was put in the menu." >&2
    exit 1
  fi
  rm -rf "$check"
fi
mv "$entry.new" "$entry"
cp "$here/share/mime/packages/vellmora-editor.xml" "$types"
for size in $sizes; do
  mkdir -p "$data/icons/hicolor/${size}x$size/apps"
  cp "$here/share/icons/hicolor/${size}x$size/apps/vellmora-editor.png" "$data/icons/hicolor/${size}x$size/apps/"
done
refresh
echo "Vellmora Editor is in the menu, started from $here"
echo "(after moving this folder, run $0 again; to take it out: $0 --remove)"
