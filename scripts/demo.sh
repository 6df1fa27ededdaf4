#!/usr/bin/env bash
# scripts/demo.sh [VIDEO TARGET...]
# Installs what is missing, builds the sample caller and runs it. A target is X,Y,WIDTH,HEIGHT or a
# point X,Y in the first frame's pixels. Without arguments it tracks through a clip that it draws
# itself. Standard output gets a line a frame as it is tracked: the frame's number from 0, then each
# target's X,Y,WIDTH,HEIGHT or "lost". All else goes to standard error.
source "$(dirname "$0")/common.sh"

install_build_packages
cmake --preset release --log-level=WARNING >/dev/null
cmake --build --preset release --target demo 2>&1 | { grep -vx 'ninja: no work to do\.' || true; } >&2

build=$PWD/build
cd "$CALLER_DIR"
exec "$build/release/bin/demo" "$build/demo.png" "$@"
