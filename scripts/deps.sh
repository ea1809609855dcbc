#!/usr/bin/env bash
# Installs the Debian 12 packages Velquist needs, only when something is missing.
# Usage: scripts/deps.sh [linux|windows|tools|all]...   (default: linux)
set -euo pipefail

linux_pkgs=(
  cmake ninja-build g++ pkg-config ccache
  qt6-base-dev qt6-declarative-dev qml6-module-qtquick qml6-module-qtquick-controls
  qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qt-labs-qmlmodels
  qml6-module-qtcore qml6-module-qttest qt6-translations-l10n
  libspdlog-dev libfmt-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev libssl-dev
  libzip-dev zipcmp zipmerge ziptool libpugixml-dev libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
  aria2 unzip sqlite3 xvfb xauth openbox libx11-dev clang-format-14 fonts-dejavu-core fonts-inter fonts-material-design-icons-iconfont fonts-wqy-microhei
  libgl1-mesa-dri
)
windows_pkgs=(g++-mingw-w64-x86-64-posix wine64 wine)
tools_pkgs=(lshw pciutils x11-xserver-utils alsa-utils)

want=()
[ $# -eq 0 ] && set -- linux
for side in "$@"; do
  case "$side" in
    linux) want+=("${linux_pkgs[@]}") ;;
    windows) want+=("${windows_pkgs[@]}") ;;
    tools) want+=("${tools_pkgs[@]}") ;;
    all) want+=("${linux_pkgs[@]}" "${windows_pkgs[@]}" "${tools_pkgs[@]}") ;;
    *) echo "deps.sh: unknown side '$side'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
