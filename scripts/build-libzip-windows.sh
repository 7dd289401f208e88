#!/bin/sh
# Cross-builds a static libzip for the Windows moxdb.exe from Debian's own source package, against
# Debian's zlib for mingw-w64, into BUILD/libzip/install. A rerun finds the library there and
# builds nothing.
#   sh scripts/build-libzip-windows.sh build/windows
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
work="$build/libzip"
install="$work/install"
if [ -f "$install/lib/libzip.a" ] && [ -f "$install/include/zip.h" ]; then
  exit 0
fi

sh "$root/scripts/debian-source.sh" "$work" libzip
source=$(ls -d "$work"/source/libzip-*/ | head -n 1)

# Only what reading an archive needs: no encryption and no compression but deflate, so it links
# against zlib alone.
# libzip's own warnings go to a log, shown only when the build fails.
log="$work/build.log"
rm -rf "$work/build"
{
cmake -S "$source" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$install" -DBUILD_SHARED_LIBS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF &&
  cmake --build "$work/build" -j "$(nproc 2>/dev/null || echo 2)" &&
  cmake --install "$work/build"
} >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
