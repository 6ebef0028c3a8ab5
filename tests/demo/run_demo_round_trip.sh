#!/usr/bin/env bash
# The demo from a user's side: serves the sample standings page as scripts/demo
# does, runs the real program in a folder prepared the same way on a private X
# display, clicks "Parse" and "Export .lua", saves through the dialog, and loads
# the saved file in Lua 5.4 to check the sample's members and the demo's
# settings. With SCREENSHOT_DIR=<folder> it leaves window-after-parse.png and
# window-after-export.png there. With --points-export the program reads the
# sample EQdkp Plus points export instead of the standings page.
# Usage: run_demo_round_trip.sh PROGRAM [--points-export]
set -euo pipefail
program=$(realpath "$1")
source_kind=${2:-}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../../scripts/lib/xsession.sh
source "$here/../../scripts/lib/xsession.sh"
# shellcheck source=../../scripts/demo
source "$here/../../scripts/demo"

# Points are written with a "." whatever the caller's locale.
export LC_ALL=C.UTF-8
title="This program extract info from EQDKP standings webpage for Quorvane"
# Button centres within the window's client area.
parse_x=493 parse_y=60 export_x=589 export_y=60

work=$(mktemp -d)
mkdir "$work/server" "$work/program" "$work/saved"
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
saved="$work/saved/Quorvane.lua"
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  stop_x_session; demo_stop_server; rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Polls the command "$@" for about ten seconds.
wait_until() {
  for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
  return 1
}
served_path=$DEMO_PAGE_PATH
[ "$source_kind" = --points-export ] && served_path="$DEMO_EXPORT_PATH?$DEMO_EXPORT_QUERY"
page_served() { grep -qF "\"GET $served_path HTTP/1." "$work/server/access.log" 2>/dev/null; }
screenshot() { if [ -n "${SCREENSHOT_DIR:-}" ]; then import -frame -window "$window" "$SCREENSHOT_DIR/$1"; fi; }
click() { xdotool mousemove --sync --window "$window" "$1" "$2" click 1; }

# The page served is the one made from the member table that the check reads.
"$DEMO_EXAMPLES/make-standings.sh" "$work/standings.html"
cmp -s "$work/standings.html" "$DEMO_EXAMPLES/standings.html" \
  || fail "examples/standings.html is not what make-standings.sh makes of members.tsv"
"$DEMO_EXAMPLES/make-points-export.sh" "$work/points-export.xml"
cmp -s "$work/points-export.xml" "$DEMO_EXAMPLES/points-export.xml" \
  || fail "examples/points-export.xml is not what make-points-export.sh makes of members.tsv"

demo_start_server "$work/server"
url=$DEMO_URL
[ "$source_kind" = --points-export ] && url=$DEMO_EXPORT_URL
demo_prepare_folder "$work/program" "$url"
start_x_session
(cd "$work/program" && exec "$program") &
pid=$!
window=$(wait_for_window "$title") || fail "the window never appeared"
xdotool windowactivate --sync "$window"

click "$parse_x" "$parse_y"
wait_until page_served || fail "the program never fetched $url"
# The list fills as the page arrives; give it time to paint for the picture.
# The saved file's content below shows whether it was filled before the export.
sleep 1
screenshot window-after-parse.png

click "$export_x" "$export_y"
dialog=$(wait_for_window "Save") || fail "the save dialog never appeared"
xdotool windowactivate --sync "$dialog"
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "$saved"
xdotool key Return
wait_until test -s "$saved" || fail "nothing was saved at $saved"
sleep 0.5
screenshot window-after-export.png

wmctrl -i -c "$window"
code=0
wait "$pid" || code=$?
[ "$code" -eq 0 ] || fail "the program ended with exit code $code"

lua5.4 "$here/check_export.lua" "$saved" "$DEMO_EXAMPLES/members.tsv" "$DEMO_EXAMPLES/config.ini"
