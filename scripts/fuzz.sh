#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]
# Fuzzes the C interface on all cores. The corpus, the logs and any finding are left in build/fuzz.
source "$(dirname "$0")/common.sh"

install_build_packages
install_clang_packages
cmake --preset fuzz
cmake --build --preset fuzz

histories=$PWD/tests/fuzz/histories
cd build/fuzz
mkdir -p corpus

# A history takes long, so the workers do not spend time on replaying each other's.
export ASAN_OPTIONS=quarantine_size_mb=32:allocator_release_to_os_interval_ms=-1
bin/fuzzer -jobs="$(nproc)" -workers="$(nproc)" -reload=0 -max_total_time="${1:-1800}" \
  -max_len=600 -len_control=0 -entropic_scale_per_exec_time=1 -timeout=120 corpus "$histories"
