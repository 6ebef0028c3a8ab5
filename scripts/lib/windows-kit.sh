# The Qt kit for 64-bit Windows (MinGW-w64) and the other target sources the
# Windows build needs, unpacked once into a cache outside the build folder.
# Source this file after setting root (the project's folder).

WINDOWS_QT_KIT_NAME=qt-6.4.2-mingw-w64-x86_64
WINDOWS_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/updater

# Unpacks the kit archive $1 into the cache, unless the cache holds that very
# archive's contents already (a stamp keeps its checksum). Prints the kit's folder.
windows_unpack_kit() {
  local archive=$1 kit=$WINDOWS_CACHE/$WINDOWS_QT_KIT_NAME sum
  sum=$(sha256sum "$archive" | cut -d' ' -f1)
  if [ "$(cat "$kit.sha256" 2>/dev/null)" != "$sum" ] || [ ! -x "$kit/bin/qt-cmake" ]; then
    echo "Unpacking $archive into $WINDOWS_CACHE" >&2
    local unpacking=$WINDOWS_CACHE/unpacking.$$
    rm -rf "$unpacking" && mkdir -p "$unpacking"
    tar -xJf "$archive" -C "$unpacking"
    rm -rf "$kit" "$kit.sha256"
    mv "$unpacking/$WINDOWS_QT_KIT_NAME" "$kit"
    rmdir "$unpacking"
    echo "$sum" > "$kit.sha256"
  fi
  echo "$kit"
}

# Prints the kit's folder: UPDATER_WINDOWS_QT (a folder or the archive), else
# the archive in ../shared/windows/ beside the project (checked against its
# SHA256SUMS), else one built here from Debian's qt6-base sources.
windows_qt_kit() {
  local given=${UPDATER_WINDOWS_QT:-} shared=$root/../shared/windows
  if [ -d "$given" ]; then
    echo "$given"
  elif [ -n "$given" ]; then
    [ -f "$given" ] || { echo "UPDATER_WINDOWS_QT: no such folder or archive: $given" >&2; return 1; }
    windows_unpack_kit "$given"
  elif [ -f "$shared/$WINDOWS_QT_KIT_NAME.tar.xz" ]; then
    (cd "$shared" && sha256sum --quiet -c SHA256SUMS) >&2 \
      || { echo "$shared/$WINDOWS_QT_KIT_NAME.tar.xz does not match its SHA256SUMS" >&2; return 1; }
    windows_unpack_kit "$shared/$WINDOWS_QT_KIT_NAME.tar.xz"
  else
    local built=$WINDOWS_CACHE/build-qt/$WINDOWS_QT_KIT_NAME.tar.xz
    if [ ! -f "$built" ]; then
      echo "No Qt kit for Windows given: building it from Debian's qt6-base (about 50 CPU-minutes)" >&2
      "$root/scripts/lib/build-qt-mingw.sh" "$WINDOWS_CACHE/build-qt" >&2
    fi
    windows_unpack_kit "$built"
  fi
}

# Prints the folder of Debian's lua5.4 sources (with Debian's patches), fetched
# and unpacked into the cache the first time.
windows_lua_source() {
  local sources=$WINDOWS_CACHE/lua5.4
  if [ ! -f "$sources/src/lua.h" ]; then
    local work=$WINDOWS_CACHE/lua5.4-download
    rm -rf "$work" "$sources"
    debian_source_download lua5.4 "$work" >&2
    dpkg-source -x "$work"/lua5.4_*.dsc "$sources" >&2
    rm -rf "$work"
  fi
  echo "$sources"
}
