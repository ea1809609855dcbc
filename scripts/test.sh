#!/usr/bin/env bash
# Builds and runs the whole test suite: the Linux build (Qt tests offscreen),
# then the Windows side (mingw-w64 build of the Qt-free layers, run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh linux windows

jobs=$(nproc)

echo "== Linux build and tests"
cmake --preset linux
cmake --build --preset linux -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset linux -j "$jobs" --timeout 300

echo "== Windows side (mingw-w64, Wine)"
cmake --preset mingw
cmake --build --preset mingw -j "$jobs"
export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
# Create the prefix first and keep Wine's services from holding ctest's pipes.
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
ctest --preset mingw --timeout 600 || status=$?
wineserver -k || true
exit $status
