#!/usr/bin/env bash
# Unpacks Debian's armhf OpenCV and GoogleTest into build/arm-root, for the "arm" preset. mmdebstrap
# runs as root, through sudo for an ordinary user, who is then given the tree.
source "$(dirname "$0")/common.sh"

install_packages g++-arm-linux-gnueabihf libgfortran-12-dev-armhf-cross qemu-user mmdebstrap

root=build/arm-root
[ -e "$root/.complete" ] && exit 0

# The machine's own Debian sources, so that its mirror is used.
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/debian.sources; do
  [ -s "$file" ] && sources+=("$file")
done

mkdir -p build
as_root rm -rf "$root"
as_root mmdebstrap --mode=root --quiet --variant=extract --architectures=armhf \
  --include=libc6,libstdc++6,libopencv-core-dev,libopencv-imgproc-dev,libopencv-video-dev \
  --include=libgtest-dev,libgmock-dev,libtbb-dev,zlib1g-dev,liblapack-dev,libblas-dev \
  bookworm "$root" "${sources[@]}"
as_root chown -R "$(id -u):$(id -g)" "$root"

# Absolute links would lead out of the tree.
find "$root" -type l -lname '/*' | while read -r link; do
  ln -sfnr "$root$(readlink "$link")" "$link"
done
touch "$root/.complete"
