#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lensora needs.
# Runs apt-get update only when something is missing.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-serialport-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-qpa-plugins qt6-translations-l10n
  libsqlite3-dev libcups2-dev libfreexl-dev libsodium-dev libkainjow-mustache-dev libicu-dev
  libxlsxwriter-dev libquazip1-qt6-dev zlib1g-dev
  postgresql postgresql-contrib libpq-dev
  libbenchmark-dev poppler-utils
  fonts-noto-cjk xvfb xauth imagemagick
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
