#!/usr/bin/env bash
# Installs every Debian package Depotrix needs to build, run and test.
set -euo pipefail
pkgs=(
  build-essential binutils cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-base-private-dev libqt6opengl6-dev libgl-dev
  libsqlite3-dev sqlite3 libxlsxwriter-dev libpq-dev libicu-dev
  postgresql postgresql-client
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-wqy-microhei fontconfig unzip
  poppler-utils qt6-translations-l10n
  desktop-file-utils libglib2.0-bin
  xvfb xauth qt6-qpa-plugins
  stress-ng jq locales
)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The locale a test server that speaks Chinese needs (tests/pgserver.sh start FOLDER chinese):
# the server's own translations come with its package, the system's locale must be generated.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf-\?8'; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
