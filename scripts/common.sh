# Sourced by every script: moves to the repository's root and installs Debian packages on demand.
# shellcheck shell=bash
set -euo pipefail
CALLER_DIR=$PWD
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# as_root <command>...: runs it as root, through sudo unless this is root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_packages <package>...: installs those that are missing.
install_packages() {
  local package missing=()
  for package in "$@"; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ] ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing ${missing[*]}" >&2
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# All that the "release" preset needs.
install_build_packages() {
  install_packages g++ make cmake ninja-build pkg-config \
    libopencv-core-dev libopencv-imgproc-dev libopencv-video-dev \
    libopencv-imgcodecs-dev libopencv-videoio-dev \
    libtbb-dev zlib1g-dev liblapack-dev libblas-dev libgfortran-12-dev \
    libgtest-dev libgmock-dev libbenchmark-dev
}

# What the "sanitize" and "fuzz" presets need besides.
install_clang_packages() {
  install_packages clang libclang-rt-dev llvm
}

# build_and_test <preset>
build_and_test() {
  cmake --preset "$1"
  cmake --build --preset "$1"
  ctest --preset "$1" --parallel "$(nproc)"
}
