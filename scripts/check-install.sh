#!/usr/bin/env bash
# Installs build/release into a scratch prefix, checks that every file there carries the project's
# name, then builds the README's C program against it, once through pkg-config and once through the
# CMake package, and runs both.
source "$(dirname "$0")/common.sh"

work=$PWD/build/install-check
rm -rf "$work"
mkdir -p "$work"
cmake --install build/release --prefix "$work/prefix" >/dev/null
if (cd "$work/prefix" && find . -type f -o -type l) | grep -iv tolvane; then
  echo "These installed files do not carry the project's name" >&2
  exit 1
fi
sed -n '/^```c$/,/^```$/{/^```/!p}' README.md >"$work/caller.c"
cd "$work"

export PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig
# shellcheck disable=SC2046
cc -std=c99 -Wall -Wextra -pedantic -Werror caller.c -o caller \
  $(pkg-config --cflags --libs tolvane_object_tracking)
LD_LIBRARY_PATH=prefix/lib ./caller | tail -n 1

cat >CMakeLists.txt <<'END'
cmake_minimum_required(VERSION 3.21)
project(caller C)
find_package(Tolvane 1 REQUIRED)
add_executable(caller caller.c)
target_link_libraries(caller PRIVATE Tolvane::object_tracking)
END
cmake -G Ninja -B with-cmake -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build with-cmake >/dev/null
with-cmake/caller | tail -n 1
