#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Safe to run again: apt-get only installs what is missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl1-mesa-dev libxkbcommon-dev
  libqt6serialport6-dev qt6-positioning-dev libqt6positioning6-plugins
  qt6-speech-dev qt6-speech-flite-plugin qt6-multimedia-dev qtkeychain-qt6-dev
  libsndfile1-dev libfftw3-dev libsamplerate0-dev sox libhidapi-dev libasound2-dev libudev-dev
  libflac-dev flac pulseaudio pulseaudio-utils
  xvfb xauth python3 iproute2 util-linux
  clang-14 libclang-rt-14-dev
  libhamlib-utils socat
  libsqlite3-dev
  chromium
  xdg-utils
  qt6-image-formats-plugins libtiff-dev exiv2 python3-ephem
  libavahi-client-dev avahi-daemon dbus libssl-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The udev rule that lets an ordinary user open the USB HID knobs and keypads (hidraw), where
# udev runs (not in a container without it).
RULE_SOURCE="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/resources/udev/70-quorvellogger-hid.rules"
if [ -d /run/udev ] && command -v udevadm >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  if ! cmp -s "$RULE_SOURCE" /etc/udev/rules.d/70-quorvellogger-hid.rules 2>/dev/null; then
    $SUDO install -D -m 0644 "$RULE_SOURCE" /etc/udev/rules.d/70-quorvellogger-hid.rules
    $SUDO udevadm control --reload-rules || true
    $SUDO udevadm trigger --subsystem-match=hidraw || true
  fi
fi
