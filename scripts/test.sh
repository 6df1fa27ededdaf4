#!/usr/bin/env bash
# Installs what is missing, builds into build/release and runs the tests.
source "$(dirname "$0")/common.sh"

install_build_packages
build_and_test release
