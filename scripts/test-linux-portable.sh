#!/usr/bin/env bash
# Makes the portable Linux download (scripts/package-linux.sh) and tries it
# as a player without apt would in minimal roots of Debian 11, 12 and 13
# (scripts/test-portable-root.sh, which says what is tried). Each root is
# made once and kept in VELLMORA_CACHE (default ~/.cache/vellmora); the time
# each took is said. Needs root, or sudo without a password.
#   scripts/test-linux-portable.sh [BUILD_FOLDER]     (default build/release)
<<<<<<< HEAD
=======
# Environment: VELLMORA_PORTABLE_SUITES (default: bullseye bookworm trixie).
>>>>>>> main
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/install-deps.sh "${LINUX_PORTABLE_TEST_PACKAGES[@]}"
build=$(mkdir -p "${1:-build/release}" && cd "${1:-build/release}" && pwd)
tarball=$(scripts/package-linux.sh "$build" | tail -n 1)
<<<<<<< HEAD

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
=======
# README.md shows the table of host libraries that the launchers are made from.
while IFS=$'\t' read -r soname debian fedora arch opensuse; do
  grep -qF "| \`$soname\` | \`$debian\` | \`$fedora\` | \`$arch\` | \`$opensuse\` |" README.md || {
    echo "README.md's table of host libraries lacks, or differs from, the row of $soname" >&2
    exit 1
  }
done < <(grep -v '^#' packaging/linux/host-libraries.tsv)
read -r -a suites <<<"${VELLMORA_PORTABLE_SUITES:-bullseye bookworm trixie}"
for suite in "${suites[@]}"; do
  scripts/test-portable-root.sh "$suite" "$tarball" "$build"
>>>>>>> main
done
echo "$(basename "$tarball") tried in Debian ${suites[*]} (${SECONDS}s)"
