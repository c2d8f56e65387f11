#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Costrel Works needs.
# Safe to run again: packages already present are skipped quickly.
set -euo pipefail
case ${1-} in
  --help | -h) echo "Usage: bash tools/setup-debian.sh"; echo "Installs the Debian packages that building, running and testing need."; exit 0 ;;
  "") ;;
  *) echo "setup-debian.sh: unknown option '$1'" >&2; echo "Usage: bash tools/setup-debian.sh" >&2; exit 2 ;;
esac

build_packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libjansson-dev libjpeg62-turbo-dev libcurl4-openssl-dev libsodium-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 xdg-utils libqt6svg6
)
test_packages=(
  libdbd-xbase-perl python3-dbfread gdal-bin shapelib lhasa jlha-utils p7zip-full
  libarchive-tools poppler-utils python3-aiosmtpd xvfb xauth xdotool imagemagick
  qt6-qpa-plugins openssl strace
)

missing=()
for p in "${build_packages[@]}" "${test_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
