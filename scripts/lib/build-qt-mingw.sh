#!/usr/bin/env bash
# Builds the kit qt-6.4.2-mingw-w64-x86_64.tar.xz: Qt 6.4.2 base (Core, Gui,
# Widgets, Network with the Schannel TLS backend, Test) cross-built for 64-bit
# Windows with Debian's MinGW-w64 (posix threads), from Debian's qt6-base
# source package. Host tools (moc, rcc, uic) come from Debian's
# qt6-base-dev-tools, which is the same Qt version. About 50 CPU-minutes
# (18 minutes with BUILD_JOBS=3).
#   build-qt-mingw.sh WORKDIR     (the archive is left in WORKDIR)
#   BUILD_JOBS build parallelism (default: every core)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=packages.sh
source "$here/packages.sh"
# shellcheck source=debian-source.sh
source "$here/debian-source.sh"
work=${1:?usage: build-qt-mingw.sh WORKDIR}
mkdir -p "$work" && cd "$work"
work=$(pwd)

install_missing_packages g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix ninja-build cmake \
  qt6-base-dev-tools xz-utils dpkg-dev

rm -rf qtbase-everywhere-src-6.4.2 build
debian_source_download qt6-base=6.4.2+dfsg-10 "$work"
tar -xJf qt6-base_6.4.2+dfsg.orig.tar.xz
src=$work/qtbase-everywhere-src-6.4.2

kit=qt-6.4.2-mingw-w64-x86_64
cat > mingw-w64-x86_64.cmake <<'CHAIN'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CHAIN

# tabletevent: Debian's repack drops the wintab headers. dynamicgl: 6.4.2's
# Windows plugin does not build with OpenGL off unless this is off too.
cmake -G Ninja -S "$src" -B build \
  -DCMAKE_TOOLCHAIN_FILE="$work/mingw-w64-x86_64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$work/$kit" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=ON \
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_freetype=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
cmake --build build --parallel "${BUILD_JOBS:-$(nproc)}"
rm -rf "$kit"
cmake --install build

# Relocatable: the toolchain travels inside the kit, the DLLs are stripped.
cd "$kit"
cp ../mingw-w64-x86_64.cmake .
sed -i 's|^set(__qt_initially_configured_toolchain_file .*|set(__qt_initially_configured_toolchain_file "${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64-x86_64.cmake")|' \
  lib/cmake/Qt6/qt.toolchain.cmake
sed -i 's|^HostPrefix=.*|HostPrefix=/usr|; s|^HostData=.*|HostData=..|' bin/target_qt.conf
for dll in bin/*.dll plugins/*/*.dll; do x86_64-w64-mingw32-strip --strip-unneeded "$dll"; done
cd ..
tar -cJf "$kit.tar.xz" "$kit"
echo "$work/$kit.tar.xz"
