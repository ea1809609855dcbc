#!/usr/bin/env bash
# Checks how scripts/wine-tests.sh reads a Wine try's output: which lines are
# signs of a crashed Wine server and which ctest results are a hang. Canned
# lines only; nothing here starts Wine.
set -uo pipefail
source "$(dirname "$0")/../../scripts/wine-tests.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() { # check EXPECTED NAME COMMAND...
  local expected=$1 name=$2 actual=no
  shift 2
  if "$@"; then actual=yes; fi
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $name: expected $expected, got $actual"
    failures=$((failures + 1))
  fi
}

# A passing gtest run as the Wine tier prints it, without any crash sign.
ordinary='[ RUN      ] ProcessTreeTests.ReportsChildThatCrashed
[       OK ] ProcessTreeTests.ReportsChildThatCrashed (12 ms)
it looks like wine32 is missing, you should install it.
wine: configuration in L"/ci/build/mingw/wineprefix" has been updated.
wine: failed to open L"C:\\windows\\syswow64\\rundll32.exe": c0000135
100% tests passed, 0 tests failed out of 3'

# Each case: expected|name|line added to the ordinary output.
while IFS='|' read -r expected name line; do
  printf '%s\n%s\n' "$ordinary" "$line" >"$work/log"
  check "$expected" "crash sign: $name" looks_crashed "$work/log"
done <<'CASES'
yes|server segfault|wineserver crashed, please enable coredumps (ulimit -c unlimited) and restart.
yes|new server after a crash|Warning: a previous instance of the wine server seems to have crashed.
yes|client lost the server|wine client error:2c: read: Connection reset by peer
yes|client cannot write|wine client error:0: write: Bad file descriptor
yes|server never started|wine: for some mysterious reason, the wine server never started.
yes|server failed to run|wine: for some mysterious reason, the wine server failed to run.
yes|stale server|wine: a wine server seems to be running, but I cannot connect to it.
no|test failure|[  FAILED  ] RegistryTests.ReadsDword (3 ms)
no|program page fault|wine: Unhandled page fault on read access to 0000000000000000 at address 0000000140001234 (thread 0124), starting debugger...
no|program exception|Unhandled exception: page fault on read access to 0x00000000 in 64-bit code (0x0000000140001234).
no|ctest failure summary|	  2 - hardware_tests (Failed)
no|nothing more|
CASES

printf '%s\n' "$ordinary" >"$work/clean"
printf 'wineserver crashed, please enable coredumps (ulimit -c unlimited) and restart.\n' >"$work/server"
check yes "crash sign in the second file" looks_crashed "$work/clean" "$work/server"
check no "missing file" looks_crashed "$work/missing"

# Each case: expected|name|status of the timed ctest|last line of its output.
while IFS='|' read -r expected name status line; do
  printf '%s\n%s\n' "$ordinary" "$line" >"$work/ctest"
  check "$expected" "hang: $name" looks_hung "$status" "$work/ctest"
done <<'CASES'
yes|a test timed out|8|	  1 - platform_tests (Timeout)
yes|ctest stopped by the time limit|124|  1/3 Test #1: platform_tests
yes|ctest killed after the time limit|137|  1/3 Test #1: platform_tests
no|a test failed|8|	  2 - hardware_tests (Failed)
no|a test crashed|8|	  2 - hardware_tests (SEGFAULT)
no|passed|0|
CASES

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "all cases passed"
