#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking Belvane needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config make git python3
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg
  libpulse-dev pulseaudio pulseaudio-utils
  libgtest-dev libgmock-dev googletest
  libbenchmark-dev
  xvfb xauth fonts-dejavu-core x11-utils xdotool wmctrl openbox libxcb-damage0-dev
  qt6-translations-l10n libqt6svg6 desktop-file-utils dbus-daemon
  imagemagick locales
  at-spi2-core python3-pyatspi
  appstream binutils
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The tests read numbers under a German locale; it is generated only when missing.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  "${sudo[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -qx 'de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo[@]}" locale-gen
fi
