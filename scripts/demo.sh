#!/bin/sh
# Builds the program and its companion tool, lays the demo out in a fresh scratch folder (never
# among the user's own files) and starts the program there.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
sh scripts/ensure-tools.sh pkg-config libzip-dev libcurl4-openssl-dev libgumbo-dev
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build/demo -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMERKASTO_TESTS=OFF >/dev/null
cmake --build build/demo -j "$jobs" --target merkasto moxdb

scratch=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-demo-XXXXXX")
cp demo/KINGBLOK.TXT demo/KINGLIN.TXT demo/TELEGAZ.TXT demo/MERKASTO.PFL demo/MOX.txt "$scratch"/
cp -r demo/eod "$scratch"/
(cd "$scratch" && "$root/build/demo/tools/moxdb" build MOX.txt MOX.DAT >/dev/null)

cat <<EOF

Demo folder: $scratch
  MOX.DAT       12 companies, sessions 1 to 60 (built from MOX.txt)
  KINGBLOK.TXT  session 61, KING block layout   -> choice 1, then type KINGBLOK.TXT
  KINGLIN.TXT   session 61, KING line layout    -> choice 1, then type KINGLIN.TXT
  TELEGAZ.TXT   session 61, teletext capture    -> choice 2, then type TELEGAZ.TXT
  MERKASTO.PFL  a portfolio of four holdings    -> choice 5
  eod/          sessions 61 to 80 as today's end-of-day files (CSV per company, WIG, many tickers):
                  $root/build/demo/tools/moxdb import eod/*   (instead of the results files)
                then choice 4 (export from session 61) and choice 5 (portfolio) on the result
Choice 4 exports prices (try file CENY.TXT from session 50); choice 3 records a split.
An import changes MOX.DAT (the previous one is kept as MOX.OLD); to start over, run this again.
Look inside: $root/build/demo/tools/moxdb dump $scratch/MOX.DAT
Each run does one thing; start it again in the folder with:
  cd $scratch && $root/build/demo/merkasto

EOF
cd "$scratch"
exec "$root/build/demo/merkasto"
