#!/usr/bin/env bash
# scripts/package --windows: the Windows zip and installer from the cross
# build in build-windows/ (configured without the suites when it is not yet
# configured), then both checked under Wine, each in an empty prefix with no
# Qt on WINEPATH:
#   build-windows/updater-<version>-win64.zip  the program's folder, with the
#     Windows user's README (packaging/windows-readme.txt) as README.txt and the
#     licence as LICENSE.txt; it must start from there and write config.ini
#     into the folder it starts in.
#   build-windows/updater-<version>-setup.exe  a per-user NSIS installer; a
#     silent install with its uninstall entry complete and its Start-menu
#     folder's three shortcuts, the program started from its shortcut (which
#     starts it in %APPDATA%\Updater, where config.ini must appear), a silent
#     uninstall that removes everything but config.ini.
# Both hold their files with the commit's time, in byte order of their names
# (see reproducible.sh), so the same commit gives the same bytes.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=windows-build.sh
source "$root/scripts/lib/windows-build.sh"
# shellcheck source=xsession.sh
source "$root/scripts/lib/xsession.sh"

"$root/scripts/setup" --with test --with windows --packages-only
build=$WINDOWS_BUILD_DIR
[ -f "$build/CMakeCache.txt" ] || configure_windows_build OFF
cmake --build "$build" --target windows_stage -j"${BUILD_JOBS:-$(nproc)}"

stages=("$build"/stage/updater-*-win64)
stage=${stages[0]}
name=$(basename "$stage")
version=${name#updater-}
version=${version%-win64}
zip=$build/$name.zip
setup=$build/updater-$version-setup.exe
fail() { echo "package --windows: $*" >&2; exit 1; }

# Windows' own DLLs, which every Windows has: never shipped.
is_system_dll() {
  case ${1,,} in
    kernel32.dll | user32.dll | gdi32.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | \
      comdlg32.dll | comctl32.dll | ws2_32.dll | msvcrt.dll | winmm.dll | version.dll | netapi32.dll | \
      userenv.dll | mpr.dll | authz.dll | imm32.dll | uxtheme.dll | dwmapi.dll | shlwapi.dll | \
      crypt32.dll | secur32.dll | ncrypt.dll | bcrypt.dll | iphlpapi.dll | dnsapi.dll | setupapi.dll | \
      wtsapi32.dll | d3d9.dll | d3d11.dll | dxgi.dll | dwrite.dll | d2d1.dll | shcore.dll | winhttp.dll | \
      api-ms-win-*) return 0 ;;
  esac
  return 1
}

# Every DLL a shipped file imports is shipped or Windows' own, and every
# shipped DLL outside the plugin folders is imported by some shipped file.
check_dll_closure() {
  local file dll imported=" " missing=()
  while IFS= read -r file; do
    while IFS= read -r dll; do
      imported+="${dll,,} "
      is_system_dll "$dll" || [ -f "$stage/$dll" ] || missing+=("$dll (for ${file#"$stage"/})")
    done < <(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ { print $3 }')
  done < <(find "$stage" -name '*.exe' -o -name '*.dll')
  [ ${#missing[@]} -eq 0 ] || fail "missing DLLs: ${missing[*]}"
  for file in "$stage"/*.dll; do
    dll=$(basename "$file")
    [[ $imported == *" ${dll,,} "* ]] || fail "$dll is shipped but nothing loads it"
  done
}

# Lua's notice, from the sources of the Lua linked into the program.
lua_notice() {
  printf '\nThe program holds Lua 5.4, built from Debian'"'"'s lua5.4 sources:\n\n'
  sed -n '/^\* Copyright (C)/,/^\*\*\*/{/^\*\*\*/d; s/^\* \{0,1\}//; p}' "$(windows_lua_source)/src/lua.h"
}

# The Windows user's README and the licences, with Windows line ends.
add_documents() {
  sed "s/@VERSION@/$version/g; s/\$/\r/" "$root/packaging/windows-readme.txt" >"$stage/README.txt"
  { cat "$root/LICENSE"; lua_notice; } | sed 's/$/\r/' >"$stage/LICENSE.txt"
  if grep -q '@[A-Z]*@' "$stage/README.txt"; then fail "README.txt holds a placeholder"; fi
}

# The zip and the installer keep each file's time and the zip its mode: the
# commit's time (see reproducible.sh) and modes that no umask chose.
pin_stage_times_and_modes() {
  chmod -R u=rwX,go=rX "$stage"
  [ -z "${SOURCE_DATE_EPOCH:-}" ] || find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# Names in byte order, times in UTC, no owners or extra times (-X).
make_zip() {
  rm -f "$zip"
  (cd "$(dirname "$stage")" && find "$name" | LC_ALL=C sort | TZ=UTC zip -X -q "$zip" -@)
}

# The installer's File commands and the uninstaller's matching removals.
make_installer() {
  local lists=$build/installer dir file
  rm -rf "$lists" && mkdir -p "$lists"
  : >"$lists/install.nsh"
  : >"$lists/uninstall.nsh"
  while IFS= read -r dir; do
    local windir=\$INSTDIR${dir#.}
    windir=${windir//\//\\}
    echo "SetOutPath \"$windir\"" >>"$lists/install.nsh"
    while IFS= read -r file; do
      echo "File \"$stage/${dir#./}/$file\"" >>"$lists/install.nsh"
      echo "Delete \"$windir\\$file\"" >>"$lists/uninstall.nsh"
    done < <(find "$stage/$dir" -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
  done < <(cd "$stage" && find . -type d | LC_ALL=C sort)
  # Folders last, deepest first; RMDir leaves any folder that is not empty.
  while IFS= read -r dir; do
    [ "$dir" = . ] || echo "RMDir \"\$INSTDIR\\${dir#./}\"" | tr / '\\' >>"$lists/uninstall.nsh"
  done < <(cd "$stage" && find . -type d | LC_ALL=C sort -r)
  rm -f "$setup"
  makensis -V2 -DVERSION="$version" -DICON="$root/packaging/updater.ico" \
    -DFILES="$lists/install.nsh" -DUNFILES="$lists/uninstall.nsh" -DOUTFILE="$setup" \
    "$root/packaging/updater.nsi"
}

check_dll_closure
add_documents
pin_stage_times_and_modes
make_zip
make_installer
echo "Zip: $zip"
echo "Installer: $setup"

# --- The checks under Wine -------------------------------------------------

checks=$build/package-check
rm -rf "$checks" && mkdir -p "$checks"
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
unset WINEPATH

# Runs Wine with the arguments in the fresh prefix $1.
in_prefix() { local prefix=$1; shift; WINEPREFIX=$prefix "$WINE" "$@"; }

# A fresh prefix. Its server ends a few seconds after its last program, so
# `wineserver -w` waits until every program started in it has ended.
new_prefix() { in_prefix "$1" wineboot -i </dev/null >>"$checks/wine.log" 2>&1; }

all_ended() { timeout 120 env WINEPREFIX="$1" "$WINESERVER" -w; }

# Starts the program with the Wine arguments after $1 in the prefix $1, waits
# for its window, closes it from its caption like a user, and waits until
# every program in the prefix has ended.
start_and_close() {
  local prefix=$1 window program
  shift
  in_prefix "$prefix" "$@" </dev/null >>"$checks/wine.log" 2>&1 &
  program=$!
  window=$(wait_for_window "EQDKP standings webpage for Quorvane") || fail "the program's window did not appear (see $checks/wine.log)"
  wmctrl -i -c "$window"
  all_ended "$prefix" || fail "the program did not end after its window closed"
  wait "$program" || true
}

# The zip in an empty prefix, started from its own folder.
check_zip() {
  local prefix=$checks/zip-prefix unpacked=$checks/zip
  mkdir -p "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$zip")
  for file in README.txt LICENSE.txt; do
    [ -s "$unpacked/$name/$file" ] || fail "the zip holds no $file"
  done
  new_prefix "$prefix"
  (cd "$unpacked/$name" && start_and_close "$prefix" ./updater.exe)
  [ -f "$unpacked/$name/config.ini" ] || fail "the program from the zip wrote no config.ini where it started"
  echo "The zip's program started in an empty prefix and wrote config.ini where it started"
}

# The value $2 of the installer's uninstall entry in the prefix $1, as reg
# prints it: "TYPE DATA".
uninstall_value() {
  in_prefix "$1" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Updater' /v "$2" \
    </dev/null 2>>"$checks/wine.log" | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; sub(/^ /, ""); print }'
}

# Settings, Apps shows the entry's publisher, icon, version and size: the
# size the installer measured (in KiB) is the installed folder's $3, give or
# take each file's rounding.
check_uninstall_entry() {
  local prefix=$1 folder=$2 installed_kib size
  installed_kib=$(du -s --apparent-size -k "$3" | cut -f1)
  [ "$(uninstall_value "$prefix" Publisher)" = "REG_SZ The Updater developers" ] \
    || fail "the uninstall entry names no publisher"
  [ "$(uninstall_value "$prefix" DisplayIcon)" = "REG_SZ $folder\\updater.exe" ] \
    || fail "the uninstall entry has no icon"
  [ "$(uninstall_value "$prefix" DisplayVersion)" = "REG_SZ $version" ] \
    || fail "the uninstall entry has no version"
  size=$(uninstall_value "$prefix" EstimatedSize)
  size=$((${size#REG_DWORD }))
  ((size > 0 && size - installed_kib <= 64 && installed_kib - size <= 64)) \
    || fail "the uninstall entry gives $size KiB, the installed folder holds $installed_kib KiB"
}

check_installer() {
  local prefix=$checks/setup-prefix user folder shortcut leftover
  local windows_user="C:\\users\\$(id -un)"
  new_prefix "$prefix"
  user=$prefix/drive_c/users/$(id -un)
  folder="$user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Updater"
  in_prefix "$prefix" "$setup" /S </dev/null >>"$checks/wine.log" 2>&1
  all_ended "$prefix"
  [ -f "$user/AppData/Local/Programs/Updater/updater.exe" ] || fail "the installer installed no updater.exe"
  for shortcut in Updater "Update Quorvane file" "Updater settings folder"; do
    [ -f "$folder/$shortcut.lnk" ] || fail "the installer made no Start-menu shortcut \"$shortcut\""
  done
  # A shortcut keeps its target's path in UTF-16.
  strings -el "$folder/Updater settings folder.lnk" | grep -qi 'AppData\\Roaming\\Updater$' \
    || fail "the shortcut \"Updater settings folder\" does not open %APPDATA%\\Updater"
  strings -el "$folder/Update Quorvane file.lnk" | grep -q -- '--export --log updater.log' \
    || fail "the shortcut \"Update Quorvane file\" does not log to updater.log"
  [ -d "$user/AppData/Roaming/Updater" ] || fail "the installer made no %APPDATA%\\Updater"
  check_uninstall_entry "$prefix" "$windows_user\\AppData\\Local\\Programs\\Updater" \
    "$user/AppData/Local/Programs/Updater"

  start_and_close "$prefix" start "$windows_user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Updater\\Updater.lnk"
  [ -f "$user/AppData/Roaming/Updater/config.ini" ] \
    || fail "the program started from the shortcut wrote no config.ini in %APPDATA%\\Updater"

  in_prefix "$prefix" "$windows_user\\AppData\\Local\\Programs\\Updater\\uninstall.exe" /S \
    </dev/null >>"$checks/wine.log" 2>&1
  all_ended "$prefix"
  leftover=$(find "$user/AppData/Local/Programs" -mindepth 1 2>/dev/null || true)
  [ -z "$leftover" ] || fail "the uninstaller left: $leftover"
  [ ! -e "$folder" ] || fail "the uninstaller left the Start-menu folder"
  grep -q 'CurrentVersion\\\\Uninstall\\\\Updater' "$prefix/user.reg" && fail "the uninstaller left its registry key"
  [ -f "$user/AppData/Roaming/Updater/config.ini" ] || fail "the uninstaller removed config.ini"
  echo "The installer installed silently, its shortcut started the program in %APPDATA%\\Updater, the uninstaller kept only config.ini"
}

start_x_session
trap stop_x_session EXIT
check_zip
check_installer
