#!/bin/sh
# Cross-builds merkasto.exe, moxdb.exe and the test suite with mingw-w64, runs the suite under
# Wine, compares the Windows binaries' bytes with the Linux build's on the same runs, and checks
# the zip and its demo.bat.
#   sh scripts/test-windows.sh [LINUX_BUILD]    (build/release unless given; built if missing)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
sh scripts/ensure-tools.sh g++-mingw-w64-x86-64-posix wine wine64 libz-mingw-w64-dev dpkg-dev zip unzip
jobs=$(nproc 2>/dev/null || echo 2)
linux=${1:-build/release}
build=build/windows

# A small file system that a test fills to see a full disk, mounted in a mount namespace of the
# run's own so that it goes when the run ends; Wine's server socket folder gets one too, so that
# the server runs in the namespace and sees it. Without the right to mount, that test skips.
if [ -z "${MERKASTO_NAMESPACE-}" ] && unshare -m true 2>/dev/null; then
  small="$root/$build/small-disk"
  mkdir -p "$small" "/tmp/.wine-$(id -u)"
  # A server of the prefix already up outside would be the one the runs reach.
  WINEPREFIX="$root/$build/wineprefix" wineserver -k 2>/dev/null || true
  exec unshare -m env MERKASTO_NAMESPACE=1 sh -c '
    if mount -t tmpfs -o size=256k tmpfs "$1"; then
      MERKASTO_SMALL_DISK=$1
      export MERKASTO_SMALL_DISK
      mount -t tmpfs -o mode=0700 tmpfs "/tmp/.wine-$(id -u)" || true
    fi
    exec sh "$0" "$2"' "$root/scripts/test-windows.sh" "$small" "$linux"
fi

if [ ! -x "$linux/merkasto" ]; then
  cmake -S . -B "$linux" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERKASTO_WERROR=ON >/dev/null
  cmake --build "$linux" -j "$jobs" --target merkasto moxdb
fi
# Not under the sanitizers, which mingw-w64 does not have; the Linux builds run them.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERKASTO_TESTS=ON -DMERKASTO_WERROR=ON
cmake --build "$build" -j "$jobs"

# A Wine of its own inside the build folder, quiet, and one server kept up for every run.
WINEPREFIX="$root/$build/wineprefix"
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
# Wine's WinHTTP would take a proxy from these; the HTTP tests' server is on this machine.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY
mkdir -p "$WINEPREFIX"
wineserver -p 2>/dev/null || true  # fails only when the prefix's server is already up
trap 'wineserver -k 2>/dev/null || true' EXIT
wine cmd /c exit >/dev/null 2>&1  # the prefix is made on the first start, once

# Wine now and then fails to start one of many processes started at once (a test then fails in
# 0.01 s without a line of output, about one run of the suite in six here), so a failed test gets
# one more try; a real failure fails both. Listing the tests starts each test program once, and
# a listing that failed is not kept, so the listing too gets more tries before the run.
tries=1
until ctest --test-dir "$build" -N >/dev/null 2>&1 || [ "$tries" -ge 3 ]; do
  tries=$((tries + 1))
done
ctest --test-dir "$build" -j "$jobs" --output-on-failure --no-tests=error --repeat until-pass:2
sh tests/same_bytes_test.sh "$linux" "$build"
# Runs of both builds on one folder at once, each keeping out the others.
sh tests/mixed_lock_test.sh "$linux" "$build"

# The zip: both programs and the rest, and a demo.bat that lays the demo out, keeps its hints in
# the folder, waits for a key (the x) so that they are read before the program clears the
# screen, and starts the program, which ends at once on the 0 it is given.
(cd "$build" && cpack -G ZIP >/dev/null)
unpacked=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-zip-XXXXXX")
trap 'wineserver -k 2>/dev/null || true; rm -rf "$unpacked"' EXIT
unzip -q "$build/merkasto-1.3.4-win64.zip" -d "$unpacked"
top="$unpacked/merkasto-1.3.4-win64"
for file in merkasto.exe moxdb.exe demo.bat README.md LICENSE docs/running.md docs/moxdb.md \
  demo/MOX.txt demo/KINGBLOK.TXT demo/eod/wig.csv; do
  [ -f "$top/$file" ] || { echo "the zip lacks $file"; exit 1; }
done
printf x0 | wine cmd /c "$(winepath -w "$top/demo.bat")" >"$unpacked/demo.out" 2>&1
tr -d '\r' <"$unpacked/demo.out" >"$unpacked/demo.txt"
demo=$(sed -n 's/^Demo folder: //p' "$unpacked/demo.txt" | head -n 1)
hints=$(winepath -u "$demo\\DEMO.TXT" 2>/dev/null || true)
# The line that says where the hints are, then the wait, then the program: in this order.
[ -n "$demo" ] && [ -f "$hints" ] && tr -d '\r' <"$hints" | grep -q "^Demo folder: " &&
  awk '/^These hints are also in/ && !a { a = NR } /Press any key/ && !b { b = NR }
    /^Wczytywanie danych/ && !c { c = NR } END { exit !(a && a < b && b < c) }' \
    "$unpacked/demo.txt" && grep -q "wybierz opcje : 0" "$unpacked/demo.txt" || {
  echo "demo.bat did not keep its hints, wait, and start the program in its folder:"
  cat "$unpacked/demo.out"
  exit 1
}
echo "The zip holds what it should, and its demo.bat keeps its hints and starts the program."
