#!/usr/bin/env bash
# Checks the program's layering as the sources stand (tests are exempt):
# - only os/ includes an operating system header (<windows.h>, <unistd.h>,
#   <sys/...> and their kin);
# - a folder includes its own headers and those of the folders below it,
#   never one above: os < craft < stores < mods < editor < ui < app, with
#   tools over mods, stores and craft;
# - every folder with sources is one of these, and its main header begins
#   with a paragraph "// FOLDER/ ..." saying what the folder holds.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

# Each folder, what it may include besides itself, and its main header.
declare -A below=(
  [os]=""
  [craft]="os"
  [stores]="craft os"
  [mods]="stores craft os"
  [editor]="mods stores craft os"
  [ui]="editor mods stores craft os"
  [app]="ui editor mods stores craft os"
  [tools]="mods stores craft os"
)
declare -A main_header=(
  [os]=os/FileSystem.h
  [craft]=craft/GameFile.h
  [stores]=stores/GameSearch.h
  [mods]=mods/ModStack.h
  [editor]=editor/ShipEditorView.h
  [ui]=ui/Main.h
  [app]=app/EventTable.h
  [tools]=tools/cli/Commands.h
)
# The generated release number (cmake/Version.h.in) sits below every folder.
generated="vellmora"
# The operating system's own headers, as <name> after #include.
os_header='(windows|win[a-z0-9_]*|[a-z]*api|shlobj|knownfolders|io|direct|process|conio|unistd|fcntl|dirent|pwd|grp|signal|spawn|poll|termios|dlfcn|pthread|sched|syslog|(sys|linux|arpa|netinet|mach)/[a-z0-9_/]*)\.h'

failures=0
fail() {
  echo "$1" >&2
  failures=$((failures + 1))
}

while IFS= read -r folder; do
  [ -n "${below[$folder]+set}" ] || fail "$folder/: a folder of sources the layering does not name (scripts/check-layers.sh)"
done < <(git ls-files -- '*.cpp' '*.h' | grep -v '^tests/' | grep '/' | cut -d/ -f1 | sort -u)

for folder in "${!below[@]}"; do
  allowed=" $folder ${below[$folder]} $generated "
  while IFS=: read -r file line text; do
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<($os_header)\> ]]; then
      [ "$folder" = os ] || fail "$file:$line: ${BASH_REMATCH[1]} is an operating system header; only os/ includes one"
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([a-z]+)/ ]]; then
      target=${BASH_REMATCH[1]}
      [[ $allowed == *" $target "* ]] || fail "$file:$line: $folder/ includes $target/, which is not below it"
    fi
  done < <(git ls-files -z -- "$folder/*.cpp" "$folder/*.h" | xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include' || true)

  header=${main_header[$folder]}
  if [ ! -f "$header" ]; then
    fail "$header: the main header of $folder/ is missing"
  elif ! sed -n 2p "$header" | grep -q "^// $folder/ "; then
    fail "$header: the main header of $folder/ begins with no paragraph \"// $folder/ ...\" saying what the folder holds"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures layering faults" >&2
  exit 1
fi
echo "Layers: every include points down, and OS headers stay in os/"
