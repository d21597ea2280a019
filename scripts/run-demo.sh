#!/usr/bin/env bash
# Builds the program and starts vellmora-editor on the demo game folder
# build/demo-game (its working directory), writing that folder first if it
# does not exist yet. Needs a display.
# shellcheck source=scripts/common.sh
source "$(dirname "$0")/common.sh"
scripts/build-demo.sh

game=build/demo-game
if [ ! -d "$game" ]; then
  build/demo/tools/vellmora-craft make-demo "$game"
fi
cd "$game"
exec "$root/build/demo/app/vellmora-editor"
