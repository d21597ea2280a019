#!/usr/bin/env bash
# Makes the Windows download build/dist/vellmora-editor-<version>-windows-x64.zip
# from the cross build (scripts/build-windows.sh): both programs, the Qt and
# C++ runtime DLLs they load, Qt's Windows platform and style plugins, a
# README.txt and the licence texts, all in one top-level folder
# vellmora-editor-<version>, so that unzipping never scatters them among the
# game's own files. Prints the zip's path last.
#   scripts/package-windows.sh [BUILD_FOLDER]     (default build/win)
# Environment: VELLMORA_DIST, the folder it lands in (default build/dist);
# SOURCE_DATE_EPOCH, the time of its files (default: the commit's).
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${PACKAGE_WINDOWS_PACKAGES[@]}"

build=$(mkdir -p "${1:-build/win}" && cd "${1:-build/win}" && pwd)
scripts/build-windows.sh "$build" >&2
qt=$(scripts/build-qt-windows.sh)

version=$(project_version "$build")
name=vellmora-editor-$version-windows-x64
folder=vellmora-editor-$version
rm -rf "$build/package"
stage=$build/package/$folder
mkdir -p "$stage/platforms" "$stage/styles" "$stage/licences/Qt" "$stage/licences/mingw-w64"

cp "$build/app/vellmora-editor.exe" "$build/tools/vellmora-craft.exe" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/"*.dll "$stage/styles/"

# The DLLs come from Qt's folder, where the C++ runtime lies beside Qt's own:
# every one that a program, a plugin or another such DLL imports, and no more.
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
pending=("$stage"/*.exe "$stage"/platforms/*.dll "$stage"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while IFS= read -r dll; do
    if [ -f "$qt/bin/$dll" ] && [ ! -f "$stage/$dll" ]; then
      cp "$qt/bin/$dll" "$stage/"
      pending+=("$stage/$dll")
    fi
  done < <(imports "$file")
done

# Debugging symbols are of no use to users and would treble the download.
find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# Text files for Windows users' editors: CR LF line ends.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
qt_source=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
sed -e "s/@VERSION@/$version/g" -e "s/@QT_SOURCE@/$qt_source/g" packaging/windows-README.txt >"$build/package/README.txt"
crlf "$build/package/README.txt" "$stage/README.txt"
crlf LICENSE "$stage/LICENSE.txt"
crlf CHANGELOG.md "$stage/CHANGELOG.md"
# Qt is used under the LGPL 3 (which adds to the GPL 3); Debian's copyright
# record says which licence each part of qtbase, bundled libraries included,
# is under, and the licence folder holds those texts. The commercial licence
# does not apply.
for text in "$qt"/share/licenses/*.txt; do
  case $(basename "$text") in LicenseRef-Qt-Commercial.txt) continue ;; esac
  crlf "$text" "$stage/licences/Qt/$(basename "$text")"
done
crlf "$qt/share/licenses/debian-copyright" "$stage/licences/Qt/copyright.txt"
# The mingw-w64 runtime: GCC's C++ and support libraries (GPL 3 with the GCC
# Runtime Library Exception, included in GCC's copyright record) and the
# mingw-w64 CRT and winpthreads.
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/mingw-w64/gcc-copyright.txt"
crlf /usr/share/common-licenses/GPL-3 "$stage/licences/mingw-w64/GPL-3.txt"
crlf /usr/share/doc/mingw-w64-common/copyright "$stage/licences/mingw-w64/mingw-w64-copyright.txt"

dist=$(mkdir -p "${VELLMORA_DIST:-build/dist}" && cd "${VELLMORA_DIST:-build/dist}" && pwd)
zip_path=$dist/$name.zip
rm -f "$zip_path"
# The same bytes from the same commit: names sorted, every file dated by the
# release (else the commit) in UTC, modes without the umask's say, no extra
# fields (owners, further time stamps).
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 315532800)}
chmod -R u+rwX,go+rX,go-w "$stage"
find "$stage" -exec touch -h -d "@$stamp" {} +
(cd "$build/package" && find "$folder" | LC_ALL=C sort | TZ=UTC zip -q -X "$zip_path" -@)
echo "Packed $(cd "$stage" && find . -type f | wc -l) files, $(du -h "$zip_path" | cut -f1) zipped" >&2
echo "$zip_path"
