#!/bin/sh
# Cross-builds a static expat for the Windows moxdb.exe from Debian's own source package, into
# BUILD/expat/install, as build-libzip-windows.sh does for libzip. A rerun finds the library
# there and builds nothing.
#   sh scripts/build-expat-windows.sh build/windows
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
work="$build/expat"
install="$work/install"
if [ -f "$install/lib/libexpat.a" ] && [ -f "$install/include/expat.h" ]; then
  exit 0
fi

sh "$root/scripts/debian-source.sh" "$work" expat
source=$(ls -d "$work"/source/expat-*/ | head -n 1)
# Debian's source tree holds the library under expat/ in some releases, at its top in others.
[ -f "$source/CMakeLists.txt" ] || source="$source/expat"

# The library alone, static: no tools, examples, tests or docs.
# expat's own warnings go to a log, shown only when the build fails.
log="$work/build.log"
rm -rf "$work/build"
{
cmake -S "$source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" -DEXPAT_SHARED_LIBS=OFF \
  -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
  -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_FUZZERS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF &&
  # Debian builds expat with autoconf, whose header defines XML_DTD as 1, and its security
  # patches test "XML_DTD == 1"; CMake's header defines it empty.
  sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$work/build/expat_config.h" &&
  cmake --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" &&
  cmake --install "$work/build"
} >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
# expat names its static library after its build type on Windows (libexpatMD.a and the like).
[ -f "$install/lib/libexpat.a" ] || cp "$(ls "$install"/lib/libexpat*.a | head -n 1)" \
  "$install/lib/libexpat.a"
