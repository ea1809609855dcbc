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
export WINEPREFIX="$PWD/build/mingw/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$WINEPREFIX"
# Wine 8's server has been seen to crash while a test kills a process tree; the
# run then hangs instead of failing. Only such a hang (the time limit) earns a
# fresh Wine server and prefix and another try; a failing test fails the run at once.
status=1
for attempt in 1 2 3; do
  # Create the prefix first and keep Wine's services from holding ctest's pipes.
  wineserver -p
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  status=0
  log="build/mingw/ctest-attempt-$attempt.log"
  # Into a file, not a pipe: a Wine process left behind must not hold the run open.
  set +e
  timeout -k 20 600 ctest --preset mingw --timeout 240 </dev/null >"$log" 2>&1
  status=$?
  set -e
  cat "$log"
  wineserver -k || true
  hung=0
  { [ "$status" -eq 124 ] || [ "$status" -eq 137 ] || grep -q '(Timeout)' "$log"; } && hung=1
  [ "$hung" -eq 1 ] || break
  # A crashed server can leave the prefix half written (drives, registry), so
  # the next try starts from a new prefix as well.
  echo "Wine run hung (attempt $attempt); starting a fresh Wine server and prefix"
  sleep 2
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
done
exit $status
