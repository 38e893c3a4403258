#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian/Ubuntu package that building, running and testing
# PTZ Panel needs. Safe to run again: it only calls apt-get when something
# is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools
  libuvc-dev libusb-1.0-0-dev
  umockdev libumockdev-dev
  libturbojpeg0-dev
  libpipewire-0.3-dev libspa-0.2-dev pipewire pipewire-bin wireplumber dbus
  gstreamer1.0-tools gstreamer1.0-pipewire
  fonts-liberation2
  libqt5svg5-dev
  xvfb x11-xserver-utils xdotool
  # the translations: Qt's Linguist tools build them, Qt's own are loaded
  qttools5-dev qttools5-dev-tools qttranslations5-l10n
  # the Debian package (CPack runs file and dpkg-shlibdeps) and its checks
  appstream desktop-file-utils man-db groff-base dpkg-dev file lintian
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
