#!/usr/bin/env bash
# Makes the portable Linux download
# build/dist/vellmora-editor-<version>-linux-x64.tar.xz, for systems without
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
# Environment: VELLMORA_DIST, the folder it lands in (default build/dist);
# SOURCE_DATE_EPOCH, the time of its files (default: the commit's).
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
# Wayland's (qt6-wayland), for a desktop without X: the platform, its shell
# and the window decorations it draws itself.
for plugin in platforms/libqxcb.so xcbglintegrations/libqxcb-{egl,glx}-integration.so \
  platforminputcontexts/lib{compose,ibus}platforminputcontextplugin.so platforms/libqwayland-generic.so \
  wayland-shell-integration/libxdg-shell.so wayland-decoration-client/libbradient.so; do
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

# What each program leaves to the host beyond the C library, with its
# packages from packaging/linux/host-libraries.tsv; the Debian one there is
# checked against the package this machine takes it from.
host_rows() {
  local soname path row
  ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort -u | while read -r soname path; do
    [[ $soname =~ $host_library && ! $soname =~ $c_library ]] || continue
    row=$(grep -P "^\Q$soname\E\t" packaging/linux/host-libraries.tsv) ||
      { echo "$soname, left to the host, has no row in packaging/linux/host-libraries.tsv" >&2 && return 1; }
    [ "$(cut -f 2 <<<"$row")" = "$( (dpkg -S "$(readlink -f "$path")" || dpkg -S "$(readlink -f "$path" | sed 's#^/usr##')") 2>/dev/null |
      head -n 1 | cut -d: -f1)" ] || { echo "$soname is not in Debian's $(cut -f 2 <<<"$row")" >&2 && return 1; }
    echo "$row"
  done
}
editor_host=$(host_rows "$build/app/vellmora-editor" "$stage"/plugins/*/*.so)
craft_host=$(host_rows "$build/tools/vellmora-craft")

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
  local text
  text=$(sed -e "s/@VERSION@/$version/g" -e "s/@GLIBC_FLOOR@/$floor/g" -e "s/@GLIBC_FLOOR_CXX@/$floor_cxx/g" \
    -e "s/@BUNDLED_CXX@/$bundled_cxx/g" "$1")
  printf '%s\n' "${text//@HOST_LIBRARIES@/${3:-}}" >"$2"
}
fill_in packaging/linux/launcher.sh "$stage/vellmora-editor" "$editor_host"
fill_in packaging/linux/launcher.sh "$stage/vellmora-craft" "$craft_host"
chmod 755 "$stage"/vellmora-{editor,craft}
cp packaging/linux/install-desktop-entry.sh "$stage/"
fill_in packaging/linux/README.txt "$stage/README.txt"
cp LICENSE README.md CHANGELOG.md "$stage/"
mkdir "$stage/docs"
cp docs/mod-files.md docs/mod-file.schema.json docs/json-output.md "$stage/docs/"

dist=$(mkdir -p "${VELLMORA_DIST:-build/dist}" && cd "${VELLMORA_DIST:-build/dist}" && pwd)
tarball=$dist/vellmora-editor-$version-linux-x64.tar.xz
# The same bytes from the same build: names sorted, no owners, one time stamp
# (the release's, else the commit's), modes without the umask's say. xz -9
# makes it a third smaller than gzip (ICU's data, a third of it, packs
# better), and on one thread its output is the same on every machine.
stamp=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || echo 0)}
tar -C "$build/linux-package" --sort=name --owner=0 --group=0 --numeric-owner --mode=u+rwX,go+rX,go-w \
  --mtime="@$stamp" -cf - "$folder" | xz -9 -T1 >"$tarball"
echo "glibc needed: $floor, or $floor_cxx with the C++ runtime of lib/cxx ($bundled_cxx)" >&2
echo "$tarball"
