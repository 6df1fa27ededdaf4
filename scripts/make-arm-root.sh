#!/usr/bin/env bash
# Installs what the "arm" preset needs to configure, build and test (CMake, Ninja, the cross compiler
# and qemu) and unpacks Debian's armhf OpenCV and GoogleTest into build/arm-root. mmdebstrap runs as
# root, through sudo for an ordinary user, who is then given the tree.
source "$(dirname "$0")/common.sh"

install_packages cmake ninja-build g++-arm-linux-gnueabihf libgfortran-12-dev-armhf-cross qemu-user \
  mmdebstrap

root=build/arm-root
[ -e "$root/.complete" ] && exit 0

# debian_sources: the machine's Debian sources for bookworm, as apt reads them from sources.list and
# every *.list and *.sources in sources.list.d: an apt line and the entry it comes from, split by a
# tab. Other suites, other archives, source packages and archives that apt could not verify would
# break an armhf bookworm tree.
debian_sources() {
  # shellcheck disable=SC2016 # apt's own fields, not the shell's
  LC_ALL=C apt-get indextargets --format '$(REPO_URI) $(CODENAME) $(SOURCESENTRY)' \
    'Identifier: Packages' 'Origin: Debian' 'Component: main' 'Trusted: yes' |
    awk '$2 ~ /^bookworm(-updates|-security)?$/ && !seen[$1 " " $2]++ {
           printf "deb %s %s main\t%s\n", $1, $2, $3 }'
}
# The origin and codename come from the fetched indexes, which a new machine may not have yet.
found=$(debian_sources)
if [[ $found != *" bookworm main"* ]]; then
  as_root apt-get update -qq
  found=$(debian_sources)
fi
sources=()
if [[ $found == *" bookworm main"* ]]; then
  echo "Unpacking Debian's armhf packages from this machine's sources:" >&2
  while IFS=$'\t' read -r line entry; do
    echo "  $line   (from $entry)" >&2
    sources+=("$line")
  done <<<"$found"
else
  echo "This machine's apt has no Debian bookworm sources: unpacking Debian's armhf packages" \
    "from mmdebstrap's default mirror" >&2
fi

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
