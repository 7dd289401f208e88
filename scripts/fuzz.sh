#!/bin/sh
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each one for a bounded time, seeded from the test fixtures. A crash, a sanitizer report
# or a failed check in any target fails the script; the input that did it is left in
# build/fuzz/artifacts. Usage: scripts/fuzz.sh [seconds per target, default 30]
set -eu
cd "$(dirname "$0")/.."
sh scripts/ensure-tools.sh clang libclang-rt-14-dev
seconds=${1:-30}
# Absolute, because the targets work in a scratch directory of their own.
build="$(pwd)/build/fuzz"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMERKASTO_TESTS=OFF -DMERKASTO_FUZZ=ON >/dev/null
cmake --build "$build" -j 2 --target fuzz_all

# The indented blocks of a document that are database texts, one seed file each.
docExamples() {
  awk -v prefix="$2" '
    /^    / { if (!inBlock) { inBlock = 1; take = $1 ~ /^compan/; file = prefix "-" ++n ".txt" }
              if (take) print substr($0, 5) > file; next }
    /^$/ { if (inBlock && take) print "" > file; next }
    { inBlock = 0 }' "$1"
}

mkdir -p "$build/artifacts"
failed=""
# The targets' scratch folders go under one of the script's own, removed when it ends.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-fuzz-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM
# A target keeps to TMPDIR: given one that does not exist, it has nowhere to work.
# (Its crash input, the empty one, is left in the scratch folder, not the current one.)
if TMPDIR="$scratch/none" "$build/fuzz/fuzz_database" -runs=1 -artifact_prefix="$scratch/" \
    >"$build/tmpdir.log" 2>&1 ||
    ! grep -q 'no scratch directory' "$build/tmpdir.log"; then
  echo "fuzz_database does not make its scratch folder under TMPDIR"
  failed="$failed tmpdir"
fi
rm -f "$scratch"/crash-*
for target in database king king_block king_line teletext portfolio \
    database_text holdings session_dates quote_files file_names journal text_reader \
    archive_table broker_mbank broker_bossa broker_pko broker_ing broker_degiro broker_xtb \
    broker_xtb_workbook; do
  seeds="$build/seeds/$target"
  corpus="$build/corpus/$target"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus"
  case $target in
    database) "$build/fuzz/fuzz_make_seeds" "$seeds" ;;
    quote_files) cp demo/eod/* "$seeds"/ ;;
    archive_table) cp tests/data/archive_page.html "$seeds"/ ;;
    file_names)
      for name in pkn_d.csv 'pzu_d (3).csv' 'cd_projekt(12).mst' 'dane\\wig_D.TXT' _d.csv; do
        printf '%s' "$name" >"$seeds/$(printf '%s' "$name" | tr -c 'a-z0-9' x)"
      done ;;
    # Texts and files both: the target reads its input as each.
    database_text)
      "$build/fuzz/fuzz_make_seeds" "$seeds"
      # Its text of some 7,500 lines would slow the runs to a few dozen a second.
      rm "$seeds/full.dat"
      cp demo/MOX.txt "$seeds"/
      docExamples docs/moxdb.md "$seeds/doc" ;;
    holdings)
      cp tests/data/fuzz_portfolio.pfl demo/MERKASTO.PFL "$seeds"/
      printf 'ALFA 300 38.50\r\nborex 20 38,50\nZETA 7 38.5zl\n\nOMEGA 1\n' >"$seeds/prices.pfl" ;;
    journal)
      printf 'Data,Rodzaj,Kod,Liczba,Cena,Prowizja,Kwota,Uwagi\n2026-01-05,kupno,ALFA,3,33,1,,\n2026-02-01,podzial,ALFA,2,,,,\n2026-03-02,sprzedaz,ALFA,2,40.5,1,,"a, b"\n2026-03-02,dywidenda,ALFA,,,,4.20,\n' >"$seeds/comma.csv"
      printf '\357\273\277Uwagi;Kod;Data;RODZAJ;Liczba;Cena;Prowizja;Kwota\r\n;AB_C;05.01.2026;kupno;10;1,2345;0,50;\r\n;ab_c;06.01.2026;sprzeda\277;4;2;;\r\n' >"$seeds/semicolon.csv"
      # Accounts, times, settlement dates and a transfer: a delivery out of one, a receipt into
      # the other, each lot's cost carried with it.
      printf 'Data;Rodzaj;Kod;Liczba;Cena;Prowizja;Kwota;Rachunek;Rozliczenie\n2024-01-03 09:05;kupno;PKN;100;62,40;5,00;6245,00;mBank;2024-01-05\n2024-02-01;wydanie;PKN;40;;;;mBank;\n2024-02-05;przyjecie;PKN;40;0;2498,00;;IKE;\n2024-12-30 16:59:59;sprzedaz;PKN;60;63,12;2,52;;mBank;\n' >"$seeds/accounts.csv" ;;
    # Every broker's fixture seeds every broker's reader, whose detection must pass the others by.
    broker_*) cp tests/data/brokers/* "$seeds"/ ;;
    session_dates)
      for label in 06-01-1997 07.01.97 31/12/2026 29-02-24 2026-12-24 20261224; do
        printf '%s' "$label" >"$seeds/$(printf '%s' "$label" | tr -d ./-)"
      done ;;
    # Every fixture seeds every reader: detection must cope with each of the others' layouts.
    *) find tests/data -maxdepth 1 -type f -exec cp {} "$seeds"/ \; ;;
  esac
  echo "fuzz_$target: $seconds s"
  if ! TMPDIR="$scratch" "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -artifact_prefix="$build/artifacts/$target-" "$corpus" "$seeds" \
      >"$build/$target.log" 2>&1; then
    tail -n 40 "$build/$target.log"
    failed="$failed $target"
  elif [ -n "$(ls -A "$scratch")" ]; then
    echo "fuzz_$target left its scratch folder behind: $(ls -A "$scratch")"
    failed="$failed $target"
    rm -rf "${scratch:?}"/*
  fi
  grep -E '^Done|^#[0-9]+ *DONE' "$build/$target.log" | tail -n 1
done
if [ -n "$failed" ]; then
  echo "fuzzing found faults in:$failed"
  exit 1
fi
echo "fuzzing found nothing"
