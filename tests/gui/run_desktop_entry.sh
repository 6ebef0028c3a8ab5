#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a remark, and gio,
# started from the root folder, starts the program in the user's home folder,
# where it keeps its config.ini. A stand-in on PATH named like the program
# records the folder it was started in.
# Usage: run_desktop_entry.sh DESKTOP_FILE
set -euo pipefail
entry=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

remarks=$(desktop-file-validate "$entry" 2>&1) || { echo "FAIL: desktop-file-validate: $remarks"; exit 1; }
[ -z "$remarks" ] || { echo "FAIL: desktop-file-validate remarks: $remarks"; exit 1; }

mkdir "$work/bin" "$work/home with blanks"
cat > "$work/bin/updater" <<'STAND_IN'
#!/bin/sh
pwd > "$UPDATER_STARTED_IN.part" && mv "$UPDATER_STARTED_IN.part" "$UPDATER_STARTED_IN"
STAND_IN
chmod +x "$work/bin/updater"
record=$work/started-in
(cd / && HOME="$work/home with blanks" PATH="$work/bin:$PATH" UPDATER_STARTED_IN="$record" \
  gio launch "$entry")
for _ in $(seq 100); do [ -e "$record" ] && break; sleep 0.1; done
[ -e "$record" ] || { echo "FAIL: gio launch never started the program"; exit 1; }
started_in=$(cat "$record")
[ "$started_in" = "$work/home with blanks" ] \
  || { echo "FAIL: started in '$started_in', not in the home folder"; exit 1; }
echo "desktop entry valid; launched from / it starts the program in the home folder"
