#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet:
# with apt-get as root, through sudo otherwise; where neither can, lists them.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"

missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing Debian packages: ${missing[*]}"
if ! find_root_command; then
  echo "These Debian packages are needed but missing; install them as root:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
