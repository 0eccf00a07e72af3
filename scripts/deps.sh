#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the .deb need, when
# missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libisal-dev
          libxxhash-dev libgtest-dev googletest clang libclang-rt-14-dev qt6-translations-l10n
          appstream desktop-file-utils groff-base dpkg-dev btrfs-progs dbus-daemon
          libturbojpeg0-dev libpng-dev libwebp-dev libheif-dev libgif-dev libtiff-dev
          libraw-dev libsqlite3-dev libfuse3-dev fuse3 fonts-noto-core fonts-noto-cjk xvfb)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
