#!/usr/bin/env bash
# Starts the real program where no display can be reached and checks that it
# says so on standard error and ends with exit code 0, leaving no config.ini.
set -euo pipefail
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A display number that no X server serves here.
unserved=90
while [ -e "/tmp/.X11-unix/X$unserved" ]; do unserved=$((unserved + 1)); done

failures=0
# $1 describes the case; the rest are the environment changes for it.
check_case() {
  local name=$1 code=0
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" "$program" >out.txt 2>err.txt \
    || code=$?
  if [ "$code" -ne 0 ] || ! grep -q "no display could be opened" err.txt \
     || [ -s out.txt ] || [ -e config.ini ]; then
    echo "FAIL $name: exit code $code; standard error:"
    cat err.txt
    [ -e config.ini ] && echo "(a config.ini was written)"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
  rm -f out.txt err.txt config.ini
}

check_case "no display, platform chosen by Qt"
check_case "no display, X11 platform" QT_QPA_PLATFORM=xcb
check_case "a display that nobody serves" QT_QPA_PLATFORM=xcb DISPLAY=":$unserved"
[ "$failures" -eq 0 ]
