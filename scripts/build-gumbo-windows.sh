#!/bin/sh
# Cross-builds a static gumbo (the HTML5 parser moxdb fetch reads the exchange's archive with) for
# the Windows moxdb.exe from Debian's own source package, into BUILD/gumbo/install. A rerun finds
# the library there and builds nothing.
#   sh scripts/build-gumbo-windows.sh build/windows
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "$1" && cd "$1" && pwd)
work="$build/gumbo"
install="$work/install"
if [ -f "$install/lib/libgumbo.a" ] && [ -f "$install/include/gumbo.h" ]; then
  exit 0
fi

sh "$root/scripts/debian-source.sh" "$work" gumbo-parser
source=$(ls -d "$work"/source/gumbo-parser-*/ | head -n 1)

# Plain C99 without dependencies: its sources compiled one by one into an archive, which is all
# its own autotools build would make of them.
log="$work/build.log"
rm -rf "$work/objects"
mkdir -p "$work/objects" "$install/lib" "$install/include"
{
  for file in "$source"/src/*.c; do
    x86_64-w64-mingw32-gcc-posix -std=c99 -O2 -c "$file" \
      -o "$work/objects/$(basename "$file" .c).o" || exit 1
  done &&
    x86_64-w64-mingw32-ar rcs "$install/lib/libgumbo.a" "$work"/objects/*.o &&
    cp "$source/src/gumbo.h" "$source/src/tag_enum.h" "$install/include/"
} >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
