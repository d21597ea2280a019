#!/usr/bin/env bash
# Checks the desktop's "Open with" for mod files as the editor's package sets
# it up, without installing it: the desktop entry passes one file (%f) and
# names only the mod files' type, which shared-mime-info's database (built
# here from the package's XML alone) gives an exported mod file by its content,
# while any other JSON file stays application/json and keeps its own default
# application. GIO answers as file managers ask it; xdg-mime as a desktop
# would (headless, with no desktop named, it asks `file` instead); and
# `gio open` on the mod file starts the entry's command with that file.
#   scripts/test-open-with.sh EDITOR_PACKAGE_ROOT VELLMORA_CRAFT
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${PACKAGE_PACKAGES[@]}"
package=$(cd "${1:?usage: scripts/test-open-with.sh EDITOR_PACKAGE_ROOT VELLMORA_CRAFT}" && pwd)
tool=${2:?usage: scripts/test-open-with.sh EDITOR_PACKAGE_ROOT VELLMORA_CRAFT}

work=$(mktemp -d)
at_exit "rm -rf '$work'"
fail() {
  echo "Open-with test failed: $*" >&2
  exit 1
}
type=application/x-vellmora-craft-mod
entry=$package/usr/share/applications/vellmora-editor.desktop

desktop-file-validate "$entry" || fail "desktop-file-validate"
[ "$(sed -n 's/^Exec=//p' "$entry")" = "vellmora-editor %f" ] || fail "the entry's Exec: $(grep '^Exec=' "$entry")"
# inode/directory would make the editor open every folder where no file manager is set.
[ "$(sed -n 's/^MimeType=//p' "$entry")" = "$type;" ] || fail "the entry's MimeType: $(grep '^MimeType=' "$entry")"

# A data folder as the desktop has one after the package's triggers ran,
# searched before the system's.
data=$work/share
mkdir -p "$data/mime/packages" "$data/applications"
cp "$package/usr/share/mime/packages/vellmora-editor.xml" "$data/mime/packages/"
cp "$entry" "$data/applications/"
update-mime-database "$data/mime" >/dev/null 2>&1 || fail "update-mime-database"
update-desktop-database "$data/applications"
# GIO offers an entry only when its command is on PATH: here a stand-in that
# records the arguments it was started with.
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$work/started-with" >"$work/bin/vellmora-editor"
chmod +x "$work/bin/vellmora-editor"
export XDG_DATA_HOME=$work/home-data XDG_CONFIG_HOME=$work/config XDG_DATA_DIRS=$data:/usr/share
export PATH=$work/bin:$PATH

"$tool" make-demo "$work/game" >/dev/null
"$tool" --dir "$work/game" set 1 Pitch=120 >/dev/null
"$tool" --dir "$work/game" export --changed -o "$work/Faster Sparrowhawk.json" >/dev/null
mod="$work/Faster Sparrowhawk.json"
echo '{"name": "not a mod", "format": "something else"}' >"$work/settings.json"
cp "$mod" "$work/mod-without-extension"

content_type() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
for file in "$mod" "$work/mod-without-extension"; do
  [ "$(content_type "$file")" = "$type" ] || fail "gio gives $(basename "$file") the type $(content_type "$file")"
done
[ "$(content_type "$work/settings.json")" = application/json ] ||
  fail "gio gives a JSON file that is no mod the type $(content_type "$work/settings.json")"
# The schema names the format, but further on.
[ "$(content_type docs/mod-file.schema.json)" != "$type" ] || fail "gio takes the mod file schema for a mod file"
[ "$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$mod")" = "$type" ] ||
  fail "xdg-mime gives the mod file the type $(XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$mod")"
[ "$(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default "$type")" = vellmora-editor.desktop ] ||
  fail "xdg-mime's default for mod files: $(XDG_CURRENT_DESKTOP=GNOME xdg-mime query default "$type")"
# Read whole first: grep -q leaving early would fail the pipeline under
# pipefail by gio's SIGPIPE.
answer=$(gio mime "$type")
grep -q '^Default application for .*: vellmora-editor\.desktop$' <<<"$answer" || fail "gio's default for mod files: $answer"
answer=$(gio mime application/json)
! grep -q vellmora-editor <<<"$answer" || fail "the editor is offered for any JSON file: $answer"

# What a file manager's double click on the mod file runs.
gio open "$mod"
for _ in $(seq 50); do
  [ -s "$work/started-with" ] && break
  sleep 0.1
done
[ "$(cat "$work/started-with" 2>/dev/null)" = "$mod" ] ||
  fail "gio open started vellmora-editor with: $(cat "$work/started-with" 2>/dev/null || echo nothing)"
echo "Mod files open with vellmora-editor: $type by content, other JSON files untouched"
