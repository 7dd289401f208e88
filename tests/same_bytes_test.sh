#!/bin/sh
# The Windows binaries under Wine against the Linux ones: the same runs, on copies of the demo
# folder, must give the same bytes on standard output and standard error, the same status, and
# the same files (MOX.DAT, MOX.OLD, the export, moxdb's outputs).
#   sh tests/same_bytes_test.sh LINUX_BUILD WINDOWS_BUILD
set -eu
source=$(cd "$(dirname "$0")/.." && pwd)
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-same-XXXXXX")
trap '[ -n "${KEEP_SCRATCH:-}" ] || rm -rf "$scratch"' EXIT
failures=0
runs=0

# The demo folder with its database built by the POSIX moxdb, and an archive of its end-of-day
# files, made by zip as a user's download is.
mkdir "$scratch/demo"
cp -r "$source"/demo/KINGBLOK.TXT "$source"/demo/KINGLIN.TXT "$source"/demo/TELEGAZ.TXT \
  "$source"/demo/MERKASTO.PFL "$source"/demo/MOX.txt "$source"/demo/eod "$scratch/demo/"
# Brokers' exports, with the names of their shares mapped to the demo's codes.
cp -r "$source"/tests/data/brokers "$scratch/demo/"
printf 'PKNORLEN KOLMET\nASSECOPOL MAZBANK\nGPW2 CERPOL\nKGHM ELWAT\nPLFUND000019 DROMOST\n' \
  >"$scratch/demo/brokers.map"
printf 'LPP BALTCHEM\nCDPROJEKT CERPOL\nPLKGHM000017 DROMOST\nPLPZU0000011 ELWAT\nCDR.PL CERPOL\nPZU.PL ELWAT\n' \
  >>"$scratch/demo/brokers.map"
(cd "$scratch/demo" && "$linux/tools/moxdb" build MOX.txt MOX.DAT >/dev/null &&
  cd eod && zip -q -r ../eod.zip .)

# run NAME INPUT PROGRAM [ARGUMENTS...]: the one run by each build in a fresh copy of the folder.
run() {
  name=$1 input=$2 program=$3
  shift 3
  for system in linux windows; do
    folder="$scratch/$name.$system"
    cp -r "$scratch/demo" "$folder"
    if [ "$system" = linux ]; then
      binary="$linux/$program"
    else
      binary="wine $windows/$program.exe"
    fi
    # shellcheck disable=SC2086
    (cd "$folder" && printf '%s' "$input" | $binary "$@" >"$scratch/$name.$system.out" \
      2>"$scratch/$name.$system.err"; echo $? >"$scratch/$name.$system.status") || true
  done
  runs=$((runs + 1))
  for part in out err status; do
    if ! cmp -s "$scratch/$name.linux.$part" "$scratch/$name.windows.$part"; then
      echo "FAIL $name: standard $part differs"
      failures=$((failures + 1))
    fi
  done
  (cd "$scratch/$name.linux" && find . -type f | sort) >"$scratch/$name.linux.files"
  (cd "$scratch/$name.windows" && find . -type f | sort) >"$scratch/$name.windows.files"
  if ! cmp -s "$scratch/$name.linux.files" "$scratch/$name.windows.files"; then
    echo "FAIL $name: different files:"
    diff "$scratch/$name.linux.files" "$scratch/$name.windows.files" || true
    failures=$((failures + 1))
    return
  fi
  while read -r file; do
    if ! cmp -s "$scratch/$name.linux/$file" "$scratch/$name.windows/$file"; then
      echo "FAIL $name: $file differs"
      failures=$((failures + 1))
    fi
  done <"$scratch/$name.linux.files"
}

nl='
'
run help "" merkasto --help
run version "" merkasto --version
run bad-argument "" merkasto --nonsense
run king-block "1KINGBLOK.TXT$nl" merkasto
run king-line "1KINGLIN.TXT$nl" merkasto
run teletext "2TELEGAZ.TXT$nl" merkasto
run split "3105${nl}50${nl}2$nl" merkasto
run export "4CENY.TXT${nl}50$nl" merkasto
run portfolio "5" merkasto
run quit "0" merkasto
run missing-results "1NOWHERE.TXT$nl" merkasto
run end-of-input "3" merkasto
run moxdb-help "" tools/moxdb --help
run moxdb-version "" tools/moxdb --version
run moxdb-usage "" tools/moxdb export --format qif
run moxdb-dump "" tools/moxdb dump
run moxdb-check "" tools/moxdb check
run moxdb-show "" tools/moxdb show
run moxdb-value "" tools/moxdb value
run moxdb-history "" tools/moxdb history
run moxdb-chart-portfolio "" tools/moxdb chart --ascii --width 72 --portfolio
run moxdb-chart "" tools/moxdb chart --ascii --width 72 AMBERBUD CERPOL
run moxdb-svg "" tools/moxdb chart --svg chart.svg AMBERBUD
run moxdb-csv "" tools/moxdb export --format csv --output prices.csv
run moxdb-ledger "" tools/moxdb export --format ledger
run moxdb-beancount "" tools/moxdb export --format beancount
run moxdb-import "" tools/moxdb import eod/amberbud.csv eod/cerpol.csv eod/mazbank.csv \
  eod/notowania.txt eod/wig.csv eod/zachodbank.csv
run moxdb-import-zip "" tools/moxdb import eod.zip
run moxdb-split "" tools/moxdb split CERPOL 50 2
run moxdb-build-again "" tools/moxdb build MOX.txt MOX.DAT
run moxdb-journal-import-unknown "" tools/moxdb journal --import brokers/mbank_historia.csv
run moxdb-journal-import "" tools/moxdb journal --import --map brokers.map \
  brokers/mbank_historia.csv brokers/hisPW.csv brokers/pko_raport_transakcji.csv \
  brokers/pko_raport_2021.csv brokers/mbank_walor.csv brokers/hisPW_bez_isin.csv \
  brokers/mbank_biezace.csv
run moxdb-journal-ing "" tools/moxdb journal --import brokers/ing_historiaTransakcji.csv \
  --map brokers.map
run moxdb-journal-degiro "" tools/moxdb journal --import brokers/degiro_Transactions.csv \
  --map brokers.map
run moxdb-journal-xtb "" tools/moxdb journal --import brokers/xtb_cash_operations.xlsx \
  --map brokers.map
run moxdb-journal-xtb-2023 "" tools/moxdb journal --import brokers/xtb_cash_operations_2023.xlsx \
  --map brokers.map

echo "$runs runs, each by both builds; $failures differences"
[ "$failures" -eq 0 ]
