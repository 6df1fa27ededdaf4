#!/usr/bin/env bash
# Checks the format of all sources, and runs clang-tidy over all but the tests.
source "$(dirname "$0")/common.sh"

install_build_packages
install_packages git clang clang-format clang-tidy

git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake --preset release -B build/lint -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
git ls-files -z '*.cpp' ':!tests' | xargs -0 -n 1 -P "$(nproc)" clang-tidy --quiet -p build/lint 2>&1 |
  { grep -v ' generated\.$' || true; }
