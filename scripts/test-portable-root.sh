#!/usr/bin/env bash
# Tries the portable Linux download as a player without apt would, in a
# minimal root of one Debian release made by mmdebstrap (the base system and
# only the OpenGL libraries libegl1, libglx0 and libopengl0 besides it; the
# packages of x11-utils lie unpacked in /opt for the one step that installs
# them) with no network. Below the C library the folder needs, the launcher
# must refuse plainly and point to what works there. Above it: unpacked into
# a folder whose name has a space, both programs answer --version, the tool
# lists a demo game as the build here does, every library the programs and
# plugins load resolves into the folder or to the host's C and OpenGL
# libraries; the window maps at its size on a virtual X display through the
# xcb plugin (also with a Wayland display beside it), drawn with Liberation
# faces from the folder, and on a headless Wayland compositor without X
# through the folder's Wayland plugin; with no display, a plain sentence and
# exit 1; the C++ runtime of lib/cxx serves where the root's is older or
# missing and only then; a folder whose path holds ':' is refused; the
# desktop entry script names the folder's absolute path, or refuses a name
# the entry cannot hold; a missing host library is named with its packages,
# in the log always and on the screen through xmessage when there is one.
# The root's tarball is made once from this machine's Debian mirror and kept
# in VELLMORA_CACHE (default ~/.cache/vellmora). Needs root, or sudo without
# a password.
#   scripts/test-portable-root.sh SUITE TARBALL BUILD_FOLDER
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
# shellcheck source=scripts/linux-portable-env.sh
source scripts/linux-portable-env.sh
suite=${1:?usage: scripts/test-portable-root.sh SUITE TARBALL BUILD_FOLDER}
tarball=$(readlink -f "${2:?}")
build=$(cd "${3:?}" && pwd)
fail() {
  echo "Portable Linux test in Debian $suite failed: $*" >&2
  exit 1
}
find_root_command || fail "making and entering the Debian root needs root, or sudo without a password"
version=$(project_version "$build")
started=$SECONDS

# The root, from the Debian mirror this machine uses.
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
mirror=$(sed -n -e 's/^URIs: *\([^ ]*\).*/\1/p' -e 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) .*/\2/p' "$sources" | head -n 1)
cache=${VELLMORA_CACHE:-$HOME/.cache/vellmora}
image=$cache/debian-$suite-portable-root.tar.zst
if [ ! -f "$image" ]; then
  echo "Making the minimal Debian $suite root (once; kept as $image)"
  mkdir -p "$cache"
  # mmdebstrap takes the compression from the name's ending.
  partial=${image%.tar.zst}.partial.tar.zst
  # shellcheck disable=SC2016
  quietly "$cache/mmdebstrap-$suite.log" "${as_root[@]}" mmdebstrap --variant=minbase \
    --include=libegl1,libglx0,libopengl0 \
    --customize-hook='chroot "$1" apt-get clean' \
    --customize-hook='chroot "$1" apt-get install --download-only -y --no-install-recommends x11-utils' \
    --customize-hook='mkdir -p "$1/opt/x11-utils" && mv "$1"/var/cache/apt/archives/*.deb "$1/opt/x11-utils/"' \
    "$suite" "$partial" "deb $mirror $suite main"
  mv "$partial" "$image"
  echo "Made the Debian $suite root in $((SECONDS - started))s"
fi

work=$(mktemp -d)
at_exit "${as_root[*]} rm -rf '$work'"
debian=$work/root
mkdir "$debian"
"${as_root[@]}" tar -xf "$image" -C "$debian"
start_xvfb "$work/xvfb.log"
runtime=$work/runtime
mkdir -m 700 "$runtime"

home=/home/player
# Run in the root as a program started there: without this machine's
# environment or network; /proc for the loader and Qt, the X server's socket
# and a Wayland runtime folder.
# shellcheck disable=SC2016
in_root() {
  "${as_root[@]}" unshare --mount --net sh -c '
    root=$1 home=$2 runtime=$3
    shift 3
    mount -t proc proc "$root/proc"
    mkdir -p "$root/tmp/.X11-unix" "$root/run/user/1000"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    mount --bind "$runtime" "$root/run/user/1000"
    exec chroot "$root" /usr/bin/env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"' sh "$debian" "$home" "$runtime" "$@"
}
log=$debian$home/.local/state/vellmora/launcher.log

place="$home/Vellmora Editor"
"${as_root[@]}" mkdir -p "$debian$place"
# Unpacked by this machine's tar: a minimal root has no xz.
"${as_root[@]}" tar -xf "$tarball" -C "$debian$place"
folder="$place/vellmora-editor-$version"

# Below the C library the folder needs: the launcher's own words, with advice
# that works on such a system, and nothing else.
floor=$(sed -n 's/^floor=//p' "$debian$folder/vellmora-editor" | head -n 1)
floor_cxx=$(sed -n 's/^  floor=//p' "$debian$folder/vellmora-editor")
glibc=$(in_root getconf GNU_LIBC_VERSION | sed 's/^glibc //')
if [ "$(printf '%s\n%s\n' "$floor" "$glibc" | sort -V | head -n 1)" != "$floor" ]; then
  for program in vellmora-craft vellmora-editor; do
    status=0
    said=$(in_root "$folder/$program" --version 2>&1) || status=$?
    [ "$status" = 1 ] || fail "$program --version on glibc $glibc exits $status: $said"
    grep -q "needs the GNU C library $floor_cxx or newer; this system has $glibc\." <<<"$said" &&
      grep -q "Windows download under Wine" <<<"$said" || fail "$program on glibc $glibc says: $said"
    ! grep -qi "build" <<<"$said" || fail "$program advises a build that cannot work on glibc $glibc: $said"
  done
  grep -q "this system has $glibc" "$log" || fail "the launcher's refusal is not in its log"
  echo "Debian $suite (glibc $glibc): the launcher refuses plainly and points to the Windows download (${SECONDS}s)"
  exit 0
fi

for program in tools/vellmora-craft app/vellmora-editor; do
  answer=$(in_root "$folder/${program#*/}" --version) || fail "${program#*/} --version in the root: $answer"
  [ "$answer" = "$("$build/$program" --version)" ] || fail "${program#*/} --version in the root says: $answer"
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

# The process in the root whose command line matches.
pid_in_root() {
  local candidate
  for candidate in $(pgrep -f "$1"); do
    [ "$(readlink "/proc/$candidate/root")" != "$debian" ] || echo "$candidate"
  done
}
# What a running program has loaded, named from the root.
mapped() { grep -o '/.*' "/proc/$1/maps" | sed "s#^$debian##" | sort -u; }
# A headless Wayland compositor of this machine, its socket in the runtime
# folder that the root sees as /run/user/1000.
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=wayland-0 --idle-time=0 \
  >"$work/weston.log" 2>&1 &
at_exit "kill $!"
for _ in $(seq 100); do
  [ ! -S "$runtime/wayland-0" ] || break
  sleep 0.1
done
[ -S "$runtime/wayland-0" ] || { cat "$work/weston.log" >&2; fail "weston made no Wayland socket"; }
wayland=(XDG_RUNTIME_DIR=/run/user/1000 WAYLAND_DISPLAY=wayland-0)

# The window, through the launcher as a player starts it, with Wayland beside
# X as on a desktop with Xwayland: xcb is taken.
in_root DISPLAY="$DISPLAY" "${wayland[@]}" "$folder/vellmora-editor" "$home/game" >"$work/editor.log" 2>&1 &
editor=$!
at_exit "${as_root[*]} kill $editor 2>/dev/null"
window=$(timeout 60 xdotool search --sync --onlyvisible --name ' (-|—) Vellmora Editor$' | head -n 1) ||
  { cat "$work/editor.log" >&2; fail "the editor in the root mapped no window"; }
size=$(xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: //p')
[ "$size" = 371x541 ] || fail "the editor in the root opened at $size, not 371x541"
pid=$(xdotool getwindowpid "$window")
# The font files FreeType keeps mapped once the window is drawn.
fonts=
for _ in $(seq 100); do
  fonts=$(mapped "$pid" | grep '\.ttf$' || true)
  [ -z "$fonts" ] || break
  sleep 0.2
done
# grep -q would leave early and, under pipefail, fail the pipeline by the
# SIGPIPE of what still writes: match against the whole list instead.
maps=$(mapped "$pid")
grep -qx "$folder/plugins/platforms/libqxcb.so" <<<"$maps" || fail "the editor did not load the folder's xcb plugin"
! grep -q "libqwayland" <<<"$maps" || fail "the editor loaded the Wayland plugin although X answers"
# Which that plugin loads by name, for the cursor theme.
grep -qx "$folder/lib/libXcursor.so.1" <<<"$maps" || fail "the xcb plugin did not load the folder's Xcursor"
for library in "$debian$folder"/lib/*.so*; do
  name=$(basename "$library")
  from=$(grep "/$name\$" <<<"$maps" | grep -v "^$folder/lib/$name\$" || true)
  [ -z "$from" ] || fail "the editor loaded $name from $from"
done
[ -n "$fonts" ] || fail "the editor mapped no font file"
grep -q "^$folder/fonts/LiberationSans-Regular\.ttf$" <<<"$fonts" || fail "the window's text is not in Liberation Sans: $fonts"
! grep -v "^$folder/fonts/Liberation[^/]*\.ttf$" <<<"$fonts" || fail "the editor uses fonts other than the folder's Liberation faces"
"${as_root[@]}" kill "$pid"
wait "$editor" 2>/dev/null || true
echo "The editor mapped its window at $size in the root, drawn in $(xargs -d '\n' -n 1 basename <<<"$fonts" | tr '\n' ' ')"

# Without X, on the compositor: the window's title and its first drawn
# buffer, as the Wayland client's own trace reports them.
: >"$work/wayland.log"
in_root WAYLAND_DEBUG=client "${wayland[@]}" "$folder/vellmora-editor" "$home/game" >"$work/wayland.log" 2>&1 &
editor=$!
for _ in $(seq 150); do
  grep -q 'xdg_toplevel@[0-9]*\.set_title(".* — Vellmora Editor")' "$work/wayland.log" &&
    grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/wayland.log" && break
  sleep 0.2
done
grep -q 'wl_surface@[0-9]*\.attach(wl_buffer@' "$work/wayland.log" ||
  { grep -v '^\[' "$work/wayland.log" >&2; fail "the editor drew no window on the Wayland compositor"; }
pid=$(pid_in_root "$folder/bin/vellmora-editor")
grep -qx "$folder/plugins/platforms/libqwayland-generic.so" <<<"$(mapped "$pid")" ||
  fail "the editor on Wayland did not load the folder's Wayland plugin"
"${as_root[@]}" kill "$pid"
wait "$editor" 2>/dev/null || true
echo "The editor drew its window on a headless Wayland compositor without X"

# No display of either kind: a sentence, not Qt's abort.
status=0
said=$(in_root "$folder/vellmora-editor" "$home/game" 2>&1) || status=$?
[ "$status" = 1 ] && grep -q "no desktop display can be reached" <<<"$said" ||
  fail "without a display the editor exits $status and says: $said"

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

# A folder whose path holds ':' would give the loader a relative entry.
"${as_root[@]}" mkdir "$debian$home/odd:name"
"${as_root[@]}" mv "$debian$folder" "$debian$home/odd:name/"
status=0
said=$(in_root "$home/odd:name/vellmora-editor-$version/vellmora-craft" --version 2>&1) || status=$?
"${as_root[@]}" mv "$debian$home/odd:name/vellmora-editor-$version" "$debian$place/"
[ "$status" = 1 ] && grep -q "cannot start from a folder whose path holds ':'" <<<"$said" ||
  fail "from a folder with ':' the tool exits $status and says: $said"

# The menu entry, started from the folder wherever it is; for a folder name
# an entry cannot hold, a refusal and no entry.
entry=$debian$home/.local/share/applications/vellmora-editor.desktop
in_root "$folder/install-desktop-entry.sh" >/dev/null || fail "install-desktop-entry.sh"
desktop-file-validate "$entry" || fail "desktop-file-validate on the installed entry"
[ "$(sed -n 's/^Exec=//p' "$entry")" = "\"$folder/vellmora-editor\" %f" ] || fail "the installed entry's $(grep '^Exec=' "$entry")"
[ -f "$debian$home/.local/share/mime/packages/vellmora-editor.xml" ] || fail "no mod file type installed"
[ -f "$debian$home/.local/share/icons/hicolor/256x256/apps/vellmora-editor.png" ] || fail "no icon installed"
in_root "$folder/install-desktop-entry.sh" --remove >/dev/null || fail "install-desktop-entry.sh --remove"
[ ! -e "$entry" ] || fail "install-desktop-entry.sh --remove left the entry"
for odd in '100%' $'tab\there' $'latin\xe9'; do
  "${as_root[@]}" mkdir "$debian$home/$odd"
  "${as_root[@]}" mv "$debian$folder" "$debian$home/$odd/"
  status=0
  said=$(in_root "$home/$odd/vellmora-editor-$version/install-desktop-entry.sh" 2>&1) || status=$?
  "${as_root[@]}" mv "$debian$home/$odd/vellmora-editor-$version" "$debian$place/"
  [ "$status" = 1 ] && ! grep -q "is in the menu" <<<"$said" && grep -q "Move or rename the folder" <<<"$said" ||
    fail "install-desktop-entry.sh in a folder named $(printf %q "$odd") exits $status and says: $said"
  [ ! -e "$entry" ] || fail "install-desktop-entry.sh in a folder named $(printf %q "$odd") left an entry"
done

# A host library missing: named with its packages, in the log; on the screen
# once x11-utils is installed, and in the log alone without any such tool.
lib=$debian/usr/lib/x86_64-linux-gnu
# Its file, not only the link, which ldconfig would make again.
"${as_root[@]}" mv "$lib/libOpenGL.so.0" "$(readlink -f "$lib/libOpenGL.so.0")" "$work/"
in_root /sbin/ldconfig
status=0
said=$(in_root "$folder/vellmora-editor" "$home/game" 2>&1) || status=$?
[ "$status" = 1 ] && grep -q "lacks: libOpenGL.so.0$" <<<"$said" && grep -q "Debian, Ubuntu: libopengl0$" <<<"$said" &&
  grep -q "Fedora: libglvnd-opengl$" <<<"$said" || fail "without libOpenGL.so.0 the editor exits $status and says: $said"
in_root PATH=/usr/sbin:/usr/bin:/sbin:/bin sh -c 'dpkg -i /opt/x11-utils/*.deb' >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; fail "installing x11-utils"; }
: | "${as_root[@]}" tee "$log" >/dev/null
in_root DISPLAY="$DISPLAY" "$folder/vellmora-editor" "$home/game" >"$work/menu.log" 2>&1 &
editor=$!
message=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vellmora Editor$' | head -n 1) ||
  fail "started without a terminal and without libOpenGL.so.0, the editor showed nothing: $(cat "$work/menu.log")"
# xmessage names no process of its window.
[ -n "$message" ] && "${as_root[@]}" kill "$(pid_in_root xmessage)"
wait "$editor" 2>/dev/null || true
grep -q "libOpenGL.so.0" "$log" || fail "the launcher's log lacks the missing library: $(cat "$log")"
"${as_root[@]}" rm "$debian/usr/bin/xmessage"
: | "${as_root[@]}" tee "$log" >/dev/null
in_root DISPLAY="$DISPLAY" "$folder/vellmora-editor" "$home/game" >/dev/null 2>&1 && fail "the editor started without libOpenGL.so.0"
grep -q "lacks: libOpenGL.so.0$" "$log" || fail "with no tool to show it, the launcher's log lacks the message: $(cat "$log")"

# The glibc the folder needs, as README.md states it.
grep -q "glibc $floor or newer ($floor_cxx where" README.md ||
  fail "README.md does not state the glibc measured: $floor, $floor_cxx with lib/cxx"
echo "$(basename "$tarball") works in a minimal Debian $suite root (glibc $glibc; $((SECONDS - started))s)"
