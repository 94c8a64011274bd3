# Sourced by scripts/run and scripts/test: installs the Debian packages that a
# step needs when they are missing (apt-get update once, then install), so a
# fresh Debian 12 machine needs nothing installed by hand.

ZELVO_BUILD_PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libidn2-dev libpng-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
)

ZELVO_TEST_PACKAGES=(
  clang libclang-rt-14-dev clang-16 libclang-rt-16-dev nodejs
  xvfb openbox xdotool x11-utils imagemagick openssl python3
)

# The Windows build: the mingw-w64 cross toolchain (posix threads), GoogleTest's
# sources to build for Windows, Wine to run the tests, icoutils to read the
# executable's resources back.
ZELVO_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix googletest
  wine64 icoutils python3
)

ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}
