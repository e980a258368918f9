#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev libqt6svg6-dev qt6-svg-dev fonts-dejavu-core fonts-liberation2 poppler-utils qt6-translations-l10n
  libxml2-dev libxml2-utils python3
  man-db  # the package test renders the manual pages it ships
  file  # CPack reads the executables' libraries through it when the package test builds the .deb
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y --no-install-recommends "${missing[@]}"; then
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
