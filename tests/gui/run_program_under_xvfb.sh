#!/usr/bin/env bash
# Starts the real program on a private X display with a window manager, closes
# it from its caption's close box and checks the exit code and the settings
# file it leaves. With SCREENSHOT=<file.png> it also takes a picture.
set -euo pipefail
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
source "$here/../../scripts/lib/xsession.sh"

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  stop_x_session
  rm -rf "$work"
}
trap cleanup EXIT
start_x_session
cd "$work"
"$program" &
pid=$!
title="This program extract info from EQDKP standings webpage for Quorvane"
window=$(wait_for_window "$title") || { echo "the window never appeared"; exit 1; }
sleep 0.5
if [ -n "${SCREENSHOT:-}" ]; then import -frame -window "$window" "$SCREENSHOT"; fi
# A main window: task lists and the window switcher show it.
type=$(xprop -id "$window" _NET_WM_WINDOW_TYPE)
[[ "$type" == *_NET_WM_WINDOW_TYPE_NORMAL* ]] || { echo "not a normal window: $type"; exit 1; }
state=$(xprop -id "$window" _NET_WM_STATE)
[[ "$state" != *SKIP_TASKBAR* && "$state" != *SKIP_PAGER* ]] || { echo "left out: $state"; exit 1; }
wmctrl -i -c "$window"
code=0
wait "$pid" || code=$?
pid=
[ "$code" -eq 0 ] || { echo "exit code $code"; exit 1; }

keys=$(grep -o '^[A-Za-z]*=' config.ini | tr -d '=' | tr '\n' ' ')
expected="Url Min Max Take Timer TimerBid AllowFloats UseWebDkps AutoUpdatedkps SecretBids "
[ "$keys" = "$expected" ] || { echo "config.ini keys: '$keys'"; cat config.ini; exit 1; }
head -n1 config.ini | grep -q '^\[Config\]' || { echo "no [Config] section first"; exit 1; }
echo "window closed from its caption, exit code 0, config.ini written"
