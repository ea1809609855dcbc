#!/usr/bin/env bash
# Runs the mingw preset's tests under Wine; scripts/test.sh calls it after the
# mingw build, from the repository root.
#
# Wine 8's server has been seen to crash, both while the prefix is made and
# during the process tests, mostly on a loaded machine. Its clients then hang for
# ever, and a prefix made under it can lack parts of its registry or drive. So
# each try makes a fresh prefix and checks it is whole before ctest runs. A try
# whose set-up fails, or whose set-up or run hangs or shows that the server
# crashed, earns a new prefix and another try (three in all); a test that fails
# without such a sign fails the run at once. Logs per try in build/mingw/wine-logs.
set -euo pipefail

build=build/mingw
logs=$build/wine-logs
attempts=3

# What Wine prints when its server dies or cannot be reached (extended regex):
# the server's own last words, a new server finding the old one's remains, and a
# client losing its connection.
crash_signs='wineserver crashed|a previous instance of the wine server seems to have crashed|wine client error:|the wine server (never started|failed to run)|a wine server seems to be running, but I cannot connect'

# looks_crashed FILE...: true when one of the files shows a crash sign.
looks_crashed() {
  grep -q -s -E "$crash_signs" "$@"
}

# looks_hung STATUS CTEST_LOG: true when ctest ran out of time, or a test did.
looks_hung() {
  [ "$1" -eq 124 ] || [ "$1" -eq 137 ] || grep -q -s -F '(Timeout)' "$2"
}

# Ends the prefix's server and every Wine process left on it: the clients of a
# crashed server hang on it, and wineserver -k reaches a live server only.
end_wine() {
  wineserver -k >/dev/null 2>&1 || true
  local environ pid exe
  for environ in $(grep -l -s -z -x -F "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    exe=$(readlink "/proc/$pid/exe" 2>/dev/null) || continue
    case ${exe##*/} in wine*) kill -KILL "$pid" 2>/dev/null || true ;; esac
  done
}

# watched N COMMAND...: runs the command, but ends it and the prefix's Wine
# processes once the try's server log shows a crash, rather than letting the
# hung clients wait out their time limits.
watched() {
  local server=$logs/server-$1.log pid
  shift
  "$@" &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    if looks_crashed "$server"; then
      kill -TERM "$pid" 2>/dev/null || true
      end_wine
      break
    fi
    sleep 1
  done
  wait "$pid"
}

# make_prefix N: a new prefix under a persistent server whose messages go to the
# try's server log. Wine's services start here, with their output in the set-up
# log, so none of them holds ctest's pipes later.
make_prefix() {
  rm -rf "$WINEPREFIX" &&
    mkdir -p "$WINEPREFIX" &&
    wineserver -p 2>>"$logs/server-$1.log" &&
    watched "$1" timeout -k 10 180 wineboot --init </dev/null >"$logs/setup-$1.log" 2>&1
}

# probe_prefix N: the prefix answers from its registry and its C: drive.
probe_prefix() {
  local out=$logs/probe-$1.log
  : >"$out"
  timeout -k 10 60 wine reg query 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v CurrentVersion \
    </dev/null >>"$out" 2>&1 || return 1
  grep -q -E 'CurrentVersion[[:space:]]+REG_SZ[[:space:]]+[0-9]' "$out" || return 1
  timeout -k 10 60 wine cmd /c 'if exist C:\windows\system32\kernel32.dll echo drive-c-ok' \
    </dev/null >>"$out" 2>&1 || return 1
  grep -q -F 'drive-c-ok' "$out"
}

# run_tests N: ctest into a file, not a pipe: a Wine process left behind must not
# hold the run open.
run_tests() {
  watched "$1" timeout -k 20 600 ctest --preset mingw --timeout 240 </dev/null >"$logs/ctest-$1.log" 2>&1
}

show_logs() {
  local file
  for file in "$@"; do
    [ -s "$file" ] || continue
    echo "-- $file"
    cat "$file"
  done
}

main() {
  export WINEPREFIX="$PWD/$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  rm -rf "$logs"
  mkdir -p "$logs"
  end_wine
  local attempt status=1
  for ((attempt = 1; attempt <= attempts; attempt++)); do
    [ "$attempt" -eq 1 ] || echo "Starting again from a fresh Wine server and prefix"
    local server="$logs/server-$attempt.log" setup="$logs/setup-$attempt.log" probe="$logs/probe-$attempt.log"
    local ctest_log="$logs/ctest-$attempt.log" began=$SECONDS
    if ! make_prefix "$attempt" || ! probe_prefix "$attempt" || looks_crashed "$server" "$setup" "$probe"; then
      show_logs "$server" "$setup" "$probe"
      end_wine
      status=1
      echo "Wine prefix not made whole (try $attempt of $attempts)"
      continue
    fi
    echo "Wine prefix made and checked in $((SECONDS - began)) s (try $attempt of $attempts)"
    status=0
    run_tests "$attempt" || status=$?
    end_wine
    cat "$ctest_log"
    [ "$status" -ne 0 ] || return 0
    if looks_hung "$status" "$ctest_log"; then
      show_logs "$server"
      echo "Wine run hung (try $attempt of $attempts)"
    elif looks_crashed "$server" "$ctest_log"; then
      show_logs "$server"
      echo "Wine server crashed during the run (try $attempt of $attempts)"
    else
      return "$status"
    fi
  done
  return "$status"
}

# Sourced (by the matcher's self-test), it only defines the functions.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
