#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Idempotent: installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev zlib1g-dev libsqlite3-dev
  libasio-dev libspdlog-dev libfmt-dev nlohmann-json3-dev libpugixml-dev
  libcurl4-openssl-dev libhowardhinnant-date-dev tzdata libsecret-1-dev
  libcpp-httplib-dev
  clang-14 libclang-rt-14-dev lld-14
  qt6-base-dev qt6-webengine-dev fonts-noto-cjk libgl-dev
  gnome-keyring dbus-daemon dbus-bin xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
