#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]
# Fuzzes the C interface on all cores. The corpus grows in build/fuzz/corpus; a finding ends the run
# and is left in build/fuzz.
source "$(dirname "$0")/common.sh"

install_build_packages
install_packages clang libclang-rt-dev llvm
cmake --preset fuzz
cmake --build --preset fuzz

mkdir -p build/fuzz/corpus
export ASAN_OPTIONS=quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1 # for speed
build/fuzz/bin/fuzzer -fork="$(nproc)" -ignore_timeouts=0 -ignore_ooms=0 \
  -max_total_time="${1:-1800}" -max_len=600 -len_control=0 -timeout=120 \
  -artifact_prefix=build/fuzz/ build/fuzz/corpus tests/fuzz/regressions
