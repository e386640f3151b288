#!/usr/bin/env bash
# Installs the Debian 12 packages that Lumivo's build, tests and run need.
# Idempotent: prints nothing and changes nothing when everything is there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev desktop-file-utils
  libvlc-dev vlc-plugin-base vlc-plugin-video-output
  zlib1g-dev libdeflate-dev libcurl4-openssl-dev libpcre2-dev libcpp-httplib-dev
  libtelnet-dev libsystemd-dev libsodium-dev libxcb1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils openbox xdotool imagemagick fonts-dejavu-core tzdata
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
