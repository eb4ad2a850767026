#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the application need.
# Idempotent: installs only what is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev zlib1g-dev libsqlite3-dev
  libasio-dev libspdlog-dev libfmt-dev nlohmann-json3-dev libpugixml-dev
  libcurl4-openssl-dev libhowardhinnant-date-dev tzdata libsecret-1-dev
  libcpp-httplib-dev
  clang-14 libclang-rt-14-dev lld-14 clang-format-14
  qt6-base-dev qt6-webengine-dev fonts-noto-cjk libgl-dev
  gnome-keyring dbus-daemon dbus-bin xvfb xauth
)

install_missing setup "${PACKAGES[@]}"
