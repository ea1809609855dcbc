#!/usr/bin/env bash
# Builds and runs the whole test suite: the Linux build (Qt tests offscreen),
# then the Windows side (mingw-w64 build of the Qt-free layers, run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh linux windows

jobs=$(nproc)

echo "== Format (.clang-format, clang-format 14)"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror --style=file

echo "== Linux build and tests"
cmake --preset linux
cmake --build --preset linux -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --preset linux -j "$jobs" --timeout 300

echo "== qmllint over the QML module (levels in .qmllint.ini; any warning fails)"
cmake --build --preset linux --target all_qmllint

echo "== Qt-free layers under AddressSanitizer and UndefinedBehaviorSanitizer"
# Only the platform, hardware and core tests (the preset's build targets); an
# undefined-behaviour finding ends the test that meets it.
cmake --preset linux-asan
cmake --build --preset linux-asan -j "$jobs"
ctest --preset linux-asan -j "$jobs" --timeout 600

echo "== Windows side (mingw-w64, Wine)"
cmake --preset mingw
cmake --build --preset mingw -j "$jobs"
# A fresh prefix per try, checked before the tests; another try only after a
# set-up that failed, a hang or a Wine server crash (see the script).
bash scripts/wine-tests.sh
