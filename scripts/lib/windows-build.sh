# Configuring the cross build for 64-bit Windows. Source this file after
# setting root (the project's folder); it sources the helpers it needs.
# shellcheck source=debian-source.sh
source "$root/scripts/lib/debian-source.sh"
# shellcheck source=windows-kit.sh
source "$root/scripts/lib/windows-kit.sh"
# shellcheck source=reproducible.sh
source "$root/scripts/lib/reproducible.sh"

WINDOWS_BUILD_DIR=${WINDOWS_BUILD_DIR:-$root/build-windows}
# Debian's wine64 puts no wine on PATH.
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
WINDOWS_CXX=x86_64-w64-mingw32-g++-posix

# Writes $WINDOWS_BUILD_DIR/wine-run: runs a Windows program of the build under
# Wine in the build's own prefix, with the kit's Qt and the MinGW runtime on
# WINEPATH. It is the emulator CTest starts each suite with.
write_wine_run() {
  local kit=$1 runtime
  runtime="$(dirname "$("$WINDOWS_CXX" -print-file-name=libstdc++-6.dll)");$(dirname "$("$WINDOWS_CXX" -print-file-name=libwinpthread-1.dll)")"
  mkdir -p "$WINDOWS_BUILD_DIR"
  cat > "$WINDOWS_BUILD_DIR/wine-run" <<SCRIPT
#!/bin/sh
# Runs a Windows program of this build under Wine, with Qt and the MinGW runtime on its path.
export WINEPREFIX="\${WINEPREFIX:-$WINDOWS_BUILD_DIR/wine-prefix}"
export WINEPATH="$kit/bin;$runtime"
export WINEDEBUG="\${WINEDEBUG:--all}"
# No Linux menu entries or file associations for what runs in the prefix.
export WINEDLLOVERRIDES="winemenubuilder.exe=d"
exec $WINE "\$@"
SCRIPT
  chmod +x "$WINDOWS_BUILD_DIR/wine-run"
}

# Configures $WINDOWS_BUILD_DIR as a Release cross build, the program with Lua
# 5.4 built from Debian's sources for the target and linked in statically, and
# with the suites when $1 is ON: built with Debian's GoogleTest sources, and
# run through wine-run.
configure_windows_build() {
  local tests=$1 kit
  kit=$(windows_qt_kit)
  write_wine_run "$kit"
  "$kit/bin/qt-cmake" -G Ninja -S "$root" -B "$WINDOWS_BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
    -DUPDATER_BUILD_TESTS="$tests" -DUPDATER_LUA_SOURCE_DIR="$(windows_lua_source)" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$WINDOWS_BUILD_DIR/wine-run" >/dev/null
}

# Makes a fresh Wine prefix at $WINEPREFIX, its log in $1. Its server and
# services keep running until `wineserver -k`, started here with no terminal
# or pipe of the caller open (CTest waits for every holder of a test's output).
start_wine_prefix() {
  local log=$1
  rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
  "$WINESERVER" -p </dev/null >>"$log" 2>&1
  "$WINDOWS_BUILD_DIR/wine-run" wineboot -i </dev/null >>"$log" 2>&1
}
