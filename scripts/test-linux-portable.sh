#!/usr/bin/env bash
# Makes the portable Linux download (scripts/package-linux.sh) and tries it
# as a player without apt would, in a minimal Debian root made by mmdebstrap
# (the base system, and only the OpenGL libraries libegl1, libglx0 and
# libopengl0 besides it) with no network: unpacked into a folder whose name
# has a space, both programs answer --version, the tool lists a demo game as
# the build here does, every library the programs and plugins load resolves
# into the folder or to the host's C and OpenGL libraries, the window maps at
# its size on a virtual X display of this machine through the xcb plugin,
# with Liberation faces from the folder as the fonts in use (the font files it
# has mapped), the C++ runtime of lib/cxx serves where the root's is older or
# missing and only then, and the desktop entry script writes an entry with
# the folder's absolute path. The root's tarball is made once, from this
# machine's Debian mirrors, and kept in VELLMORA_CACHE (default
# ~/.cache/vellmora). Needs root, or sudo without a password.
#   scripts/test-linux-portable.sh [BUILD_FOLDER]     (default build/release)
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${LINUX_PORTABLE_TEST_PACKAGES[@]}"
build=$(mkdir -p "${1:-build/release}" && cd "${1:-build/release}" && pwd)
tarball=$(scripts/package-linux.sh "$build" | tail -n 1)

source scripts/linux-portable-env.sh
fail() {
  echo "Portable Linux test failed: $*" >&2
  exit 1
}
find_root_command || fail "making and entering the Debian root needs root, or sudo without a password"
version=$(project_version "$build")

# The root, made from the Debian release and mirrors this machine uses.
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
cache=${VELLMORA_CACHE:-$HOME/.cache/vellmora}
image=$cache/debian-$suite-minbase-gl.tar.zst
if [ ! -f "$image" ]; then
  echo "Making the minimal Debian $suite root (once; kept as $image)"
  mkdir -p "$cache"
  # mmdebstrap takes the compression from the name's ending.
  partial=${image%.tar.zst}.partial.tar.zst
  quietly "$cache/mmdebstrap.log" "${as_root[@]}" mmdebstrap --variant=minbase \
    --include=libegl1,libglx0,libopengl0 "$suite" "$partial" "$sources"
  mv "$partial" "$image"
fi

work=$(mktemp -d)
at_exit "${as_root[*]} rm -rf '$work'"
debian=$work/root
mkdir "$debian"
"${as_root[@]}" tar -xf "$image" -C "$debian"
start_xvfb "$work/xvfb.log"

home=/home/player
# Run in the root as a program started there: without this machine's
# environment or network; /proc for the loader and Qt, and the X server's
# socket.
# shellcheck disable=SC2016
in_root() {
  "${as_root[@]}" unshare --mount --net sh -c '
    root=$1 home=$2
    shift 2
    mount -t proc proc "$root/proc"
    mkdir -p "$root/tmp/.X11-unix"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    exec chroot "$root" /usr/bin/env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"' sh "$debian" "$home" "$@"
}

place="$home/Vellmora Editor"
"${as_root[@]}" mkdir -p "$debian$place"
"${as_root[@]}" cp "$tarball" "$debian/tmp/"
in_root tar -xzf "/tmp/$(basename "$tarball")" -C "$place"
folder="$place/vellmora-editor-$version"

for program in vellmora-craft vellmora-editor; do
  answer=$(in_root "$folder/$program" --version) || fail "$program --version in the root: $answer"
  [ "$answer" = "$program $version" ] || fail "$program --version in the root says: $answer"
done
in_root "$folder/vellmora-craft" make-demo "$home/game" >/dev/null || fail "make-demo in the root"
listed=$(in_root "$folder/vellmora-craft" --dir "$home/game" list) || fail "list in the root: $listed"
expected=$("$build/tools/vellmora-craft" --dir "$debian$home/game" list)
[ "$listed" = "$expected" ] || {
  diff <(echo "$expected") <(echo "$listed") >&2 || true
  fail "vellmora-craft in the root lists differently from the build"
}

# Resolved as the loader does in the root, without the launcher's help: every
# library from the folder, or the host's that it leaves out.
# shellcheck disable=SC2016
in_root sh -c 'ldd "$1"/bin/vellmora-* "$1"/lib/*.so* "$1"/plugins/*/*.so' sh "$folder" >"$work/ldd.txt" 2>&1 ||
  fail "ldd in the root: $(cat "$work/ldd.txt")"
! grep -q 'not found' "$work/ldd.txt" || fail "libraries missing in the root: $(grep 'not found' "$work/ldd.txt" | sort -u)"
while IFS=$'\t' read -r soname path; do
  [[ $path == "$folder"/* || $soname =~ $host_library || $soname =~ ^lib(stdc\+\+|gcc_s)\.so ]] ||
    fail "$soname is taken from the root's $path, not from the folder"
done < <(sed -n 's/^[[:space:]]*\([^ ]*\) => \(.*\) (0x[0-9a-f]*)$/\1\t\2/p' "$work/ldd.txt" | sort -u)

# The window, through the launcher as a player starts it.
in_root DISPLAY="$DISPLAY" "$folder/vellmora-editor" "$home/game" >"$work/editor.log" 2>&1 &
editor=$!
at_exit "${as_root[*]} kill $editor 2>/dev/null"
window=$(timeout 60 xdotool search --sync --onlyvisible --name ' (-|—) Vellmora Editor$' | head -n 1) ||
  { cat "$work/editor.log" >&2; fail "the editor in the root mapped no window"; }
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$size" = 371x541 ] || fail "the editor in the root opened at $size, not 371x541"
pid=$(xdotool getwindowpid "$window")
# What it has loaded: the xcb plugin, and none of the folder's libraries from
# elsewhere; the font files FreeType keeps mapped once the window is drawn.
# Named from this machine's root.
mapped() { grep -o '/.*' "/proc/$pid/maps" | sed "s#^$debian##" | sort -u; }
fonts=
for _ in $(seq 100); do
  fonts=$(mapped | grep '\.ttf$' || true)
  [ -z "$fonts" ] || break
  sleep 0.2
done
# grep -q would leave early and, under pipefail, fail the pipeline by the
# SIGPIPE of what still writes: match against the whole list instead.
maps=$(mapped)
grep -qx "$folder/plugins/platforms/libqxcb.so" <<<"$maps" || fail "the editor did not load the folder's xcb plugin"
# Which that plugin loads by name, for the cursor theme.
grep -qx "$folder/lib/libXcursor.so.1" <<<"$maps" || fail "the xcb plugin did not load the folder's Xcursor"
for library in "$debian$folder"/lib/*.so*; do
  name=$(basename "$library")
  from=$(mapped | grep "/$name\$" | grep -v "^$folder/lib/$name\$" || true)
  [ -z "$from" ] || fail "the editor loaded $name from $from"
done
[ -n "$fonts" ] || fail "the editor mapped no font file"
grep -q "^$folder/fonts/LiberationSans-Regular\.ttf$" <<<"$fonts" || fail "the window's text is not in Liberation Sans: $fonts"
! grep -v "^$folder/fonts/Liberation[^/]*\.ttf$" <<<"$fonts" || fail "the editor uses fonts other than the folder's Liberation faces"
"${as_root[@]}" kill "$editor"
wait "$editor" 2>/dev/null || true
echo "The editor mapped its window at $size in the root, drawn in $(xargs -d '\n' -n 1 basename <<<"$fonts" | tr '\n' ' ')"

# The C++ runtime the tool starts with: the root's while it is as new as the
# folder's, the folder's where the root's is older, or gone.
cxx_in_use() {
  in_root LD_DEBUG=libs "$folder/vellmora-craft" --version 2>&1 >/dev/null | sed -n 's/.*calling init: \(.*libstdc++.*\)/\1/p'
}
system_cxx=$(cd "$debian/usr/lib/x86_64-linux-gnu" && ls libstdc++.so.6.0.*)
[[ $(cxx_in_use) != "$folder"/* ]] || fail "the tool runs on the folder's C++ runtime although the root's $system_cxx is as new"
"${as_root[@]}" mv "$debian/usr/lib/x86_64-linux-gnu/$system_cxx" "$debian/usr/lib/x86_64-linux-gnu/libstdc++.so.6.0.1"
"${as_root[@]}" ln -sf libstdc++.so.6.0.1 "$debian/usr/lib/x86_64-linux-gnu/libstdc++.so.6"
in_root /sbin/ldconfig
[ "$(cxx_in_use)" = "$folder/lib/cxx/libstdc++.so.6" ] || fail "with an older C++ runtime in the root, the tool runs on: $(cxx_in_use)"
"${as_root[@]}" rm "$debian/usr/lib/x86_64-linux-gnu/"libstdc++.so.6*
in_root /sbin/ldconfig
[ "$(cxx_in_use)" = "$folder/lib/cxx/libstdc++.so.6" ] || fail "with no C++ runtime in the root, the tool runs on: $(cxx_in_use)"
[ "$(in_root "$folder/vellmora-craft" --dir "$home/game" list)" = "$expected" ] || fail "list on the folder's C++ runtime"

# The menu entry, started from the folder wherever it is.
in_root "$folder/install-desktop-entry.sh" >/dev/null || fail "install-desktop-entry.sh"
entry=$debian$home/.local/share/applications/vellmora-editor.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate on the installed entry"
[ "$(sed -n 's/^Exec=//p' "$entry")" = "\"$folder/vellmora-editor\" %f" ] || fail "the installed entry's $(grep '^Exec=' "$entry")"
[ -f "$debian$home/.local/share/mime/packages/vellmora-editor.xml" ] || fail "no mod file type installed"
[ -f "$debian$home/.local/share/icons/hicolor/256x256/apps/vellmora-editor.png" ] || fail "no icon installed"
in_root "$folder/install-desktop-entry.sh" --remove >/dev/null || fail "install-desktop-entry.sh --remove"
[ ! -e "$entry" ] || fail "install-desktop-entry.sh --remove left the entry"

# The glibc the folder needs, as README.md states it.
floor=$(sed -n 's/^floor=//p' "$debian$folder/vellmora-editor" | head -n 1)
floor_cxx=$(sed -n 's/^  floor=//p' "$debian$folder/vellmora-editor")
grep -q "glibc $floor or newer ($floor_cxx where" README.md ||
  fail "README.md does not state the glibc measured: $floor, $floor_cxx with lib/cxx"
echo "$(basename "$tarball") works in a minimal Debian $suite root (glibc $floor, $floor_cxx with lib/cxx; ${SECONDS}s)"
