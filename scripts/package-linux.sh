#!/usr/bin/env bash
# Makes the portable Linux download
# build/dist/vellmora-editor-<version>-linux-x64.tar.gz, for systems without
# apt (a Steam Deck, other distributions): both programs with the Qt
# libraries, the xcb platform plugin and every library those load, found by
# ldd and made to find each other through RUNPATH $ORIGIN (patchelf) and a
# qt.conf; the C++ runtime apart in lib/cxx, used only where the system's is
# older; the Liberation fonts with a fonts.conf; launchers, a script that puts
# the editor in the desktop's menu, a README.txt and the licences. The C
# library and OpenGL's come from the host: the glibc they need is measured
# here and written into the launcher and README.txt. Prints the tarball's path
# last.
#   scripts/package-linux.sh [BUILD_FOLDER]     (default build/release)
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_LINUX_PACKAGES[@]}"

build=$(mkdir -p "${1:-build/release}" && cd "${1:-build/release}" && pwd)
[ -f "$build/CMakeCache.txt" ] || cmake --preset release -B "$build" >&2
cmake --build "$build" --target vellmora-editor vellmora-craft >&2

# shellcheck source=scripts/linux-portable-env.sh
source scripts/linux-portable-env.sh
version=$(project_version "$build")
folder=vellmora-editor-$version
rm -rf "$build/linux-package"
stage=$build/linux-package/$folder
mkdir -p "$stage"/{bin,lib/cxx,fonts,licences,share/applications,share/mime/packages}

cp "$build/app/vellmora-editor" "$build/tools/vellmora-craft" "$stage/bin/"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage"/bin/vellmora-*
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
# The platform, its OpenGL integrations (loaded only where OpenGL is asked
# for) and the input methods: compose keys, and IBus for other scripts.
for plugin in platforms/libqxcb.so xcbglintegrations/libqxcb-{egl,glx}-integration.so \
  platforminputcontexts/lib{compose,ibus}platforminputcontextplugin.so; do
  mkdir -p "$stage/plugins/$(dirname "$plugin")"
  cp "$qt_plugins/$plugin" "$stage/plugins/$plugin"
done
printf '[Paths]\nPrefix = ..\nPlugins = plugins\n' >"$stage/bin/qt.conf"
# Loaded by name at run time, so ldd cannot list it: Xcursor, for the
# desktop's cursor theme and size, which the xcb plugin asks for.
xcursor=$(qtpaths6 --query QT_INSTALL_LIBS)/libXcursor.so.1
cp "$xcursor" "$stage/lib/"
packages=("$(dpkg -S "$(readlink -f "$xcursor")" | cut -d: -f1)")

# ldd lists every library loaded, the libraries' own included.
ldd "$stage"/bin/vellmora-* "$stage"/plugins/*/*.so "$stage"/lib/libXcursor.so.1 >"$build/linux-package/ldd.txt"
if grep -q 'not found' "$build/linux-package/ldd.txt"; then
  cat "$build/linux-package/ldd.txt" >&2
  exit 1
fi
libraries=$(awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' "$build/linux-package/ldd.txt" | sort -u)
while read -r soname path; do
  [[ ! $soname =~ $host_library ]] || continue
  case $soname in
  libstdc++.so.* | libgcc_s.so.*)
    # Under its full name, which the launcher compares with the system's.
    cp "$(readlink -f "$path")" "$stage/lib/cxx/"
    [ -e "$stage/lib/cxx/$soname" ] || ln -s "$(basename "$(readlink -f "$path")")" "$stage/lib/cxx/$soname"
    ;;
  *) cp -L "$path" "$stage/lib/$soname" ;;
  esac
  real=$(readlink -f "$path")
  packages+=("$( (dpkg -S "$real" || dpkg -S "${real#/usr}") 2>/dev/null | head -n 1 | cut -d: -f1)")
done <<<"$libraries"
for plugin in "$stage"/plugins/*/*.so; do
  packages+=("$(dpkg -S "$qt_plugins/${plugin#"$stage/plugins/"}" | cut -d: -f1)")
done
bundled_cxx=$(cd "$stage/lib/cxx" && ls libstdc++.so.6.*)

# Each library finds the others beside it, and the programs and plugins find
# them in lib/; the loader reads $ORIGIN as the file's own folder.
# shellcheck disable=SC2016
{
  for file in "$stage"/lib/*.so*; do patchelf --set-rpath '$ORIGIN' "$file"; done
  for file in "$stage"/bin/vellmora-*; do patchelf --set-rpath '$ORIGIN/../lib' "$file"; done
  for file in "$stage"/plugins/*/*.so; do patchelf --set-rpath '$ORIGIN/../../lib' "$file"; done
}

# The newest GLIBC_ symbol version that any of them needs.
glibc_floor() { objdump -T "$@" | grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/^GLIBC_//' | sort -uV | tail -n 1; }
floor=$(glibc_floor "$stage"/bin/vellmora-* "$stage"/lib/*.so* "$stage"/plugins/*/*.so)
floor_cxx=$(printf '%s\n' "$floor" "$(glibc_floor "$stage"/lib/cxx/*)" | sort -V | tail -n 1)

# The Liberation faces: version 2, and the narrow face that only the older package has.
{
  dpkg -L fonts-liberation2 | grep '/Liberation[^/]*\.ttf$'
  dpkg -L fonts-liberation | grep '/LiberationSansNarrow[^/]*\.ttf$'
} | xargs cp -t "$stage/fonts/"
cp packaging/linux/fonts.conf "$stage/fonts/"
for package in fonts-liberation2 fonts-liberation; do
  cp "/usr/share/doc/$package/copyright" "$stage/fonts/LICENSE-$package.txt"
done
# Debian's copyright record of each package a library or plugin came from.
for package in $(printf '%s\n' "${packages[@]}" | sort -u); do
  cp "/usr/share/doc/$package/copyright" "$stage/licences/$package.txt"
done

mkdir -p "$stage/share/icons"
cp -r "$build/app/artwork/hicolor" "$stage/share/icons/"
cp app/vellmora-editor.desktop "$stage/share/applications/"
cp packaging/vellmora-editor.mime.xml "$stage/share/mime/packages/vellmora-editor.xml"

fill_in() {
  sed -e "s/@VERSION@/$version/g" -e "s/@GLIBC_FLOOR@/$floor/g" -e "s/@GLIBC_FLOOR_CXX@/$floor_cxx/g" \
    -e "s/@BUNDLED_CXX@/$bundled_cxx/g" "$1" >"$2"
}
for program in vellmora-editor vellmora-craft; do
  fill_in packaging/linux/launcher.sh "$stage/$program"
  chmod 755 "$stage/$program"
done
cp packaging/linux/install-desktop-entry.sh "$stage/"
fill_in packaging/linux/README.txt "$stage/README.txt"
cp LICENSE README.md "$stage/"
mkdir "$stage/docs"
cp docs/mod-files.md docs/mod-file.schema.json docs/json-output.md "$stage/docs/"

mkdir -p build/dist
tarball=$root/build/dist/vellmora-editor-$version-linux-x64.tar.gz
# The same bytes from the same build: names sorted, no owners, one time stamp.
tar -C "$build/linux-package" --sort=name --owner=0 --group=0 --numeric-owner \
  --mtime="@$(git log -1 --format=%ct 2>/dev/null || echo 0)" -cf - "$folder" | gzip -6n >"$tarball"
echo "glibc needed: $floor, or $floor_cxx with the C++ runtime of lib/cxx ($bundled_cxx)" >&2
echo "$tarball"
