#!/usr/bin/env bash
# scripts/test.sh [PRESET]
# Installs what the preset needs, builds into build/PRESET and runs the tests. PRESET is release
# (the default), sanitize, or arm (ARMv7-A with NEON, the tests under qemu).
source "$(dirname "$0")/common.sh"

preset=${1:-release}
install_build_packages
case $preset in
  release) ;;
  sanitize) install_clang_packages ;;
  arm) scripts/make-arm-root.sh ;;
  *)
    echo "test.sh: there is no preset '$preset' to test; take release, sanitize or arm" >&2
    exit 2
    ;;
esac
build_and_test "$preset"
