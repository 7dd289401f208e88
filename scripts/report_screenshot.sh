#!/bin/sh
# Makes the README's picture of `moxdb report`: the page of the demo data (demo/MOX.txt and
# demo/MERKASTO.PFL) as headless Chromium draws it in a window 1280 pixels wide, the top
# 1600 pixels of it.
# Usage: sh scripts/report_screenshot.sh [MOXDB [PICTURE]]
#   MOXDB    the tool to run (default: build/dev/tools/moxdb, built if it is missing)
#   PICTURE  where the PNG goes (default: docs/report.png)
set -eu
caller=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
moxdb=${1:-}
picture=${2:-$root/docs/report.png}
# Paths given are the caller's.
case "$picture" in /*) ;; *) picture="$caller/$picture" ;; esac
case "$moxdb" in /* | "") ;; *) moxdb="$caller/$moxdb" ;; esac
if [ -z "$moxdb" ]; then
  moxdb="$root/build/dev/tools/moxdb"
  if [ ! -x "$moxdb" ]; then
    cmake -S . -B build/dev >/dev/null
    cmake --build build/dev -j 2 --target moxdb >/dev/null
  fi
fi
command -v chromium >/dev/null || sh scripts/ensure-tools.sh chromium

work=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-report-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp demo/MOX.txt demo/MERKASTO.PFL "$work"/
(cd "$work" && "$moxdb" build MOX.txt MOX.DAT >/dev/null && "$moxdb" report >/dev/null)

# The browser asks nothing of the network; its sandbox cannot start as root.
sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
timeout 60 chromium --headless --disable-gpu --disable-quic --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync $sandbox \
  --user-data-dir="$work/profile" --hide-scrollbars --window-size=1280,1600 \
  --screenshot="$picture" "file://$work/merkasto.html" >/dev/null 2>&1
[ -s "$picture" ] || { echo "report_screenshot.sh: no picture made" >&2; exit 1; }
echo "$picture"
