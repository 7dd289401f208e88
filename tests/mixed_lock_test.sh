#!/bin/sh
# The Linux build and the Windows build under Wine, both programs of each, started together on
# one folder: every split reports success, and every split is in the database at the end. Each
# halves one price that starts at 2^60, so the final price says how many were kept. A few
# rounds of 30 Linux and 30 Wine runs, a few seconds in all.
#   sh tests/mixed_lock_test.sh LINUX_BUILD WINDOWS_BUILD    (Wine's prefix and server set up)
set -eu
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
each=${MIXED_RUNS_EACH:-15}  # runs of each of the four programs in a round
rounds=${MIXED_ROUNDS:-3}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/merkasto-mixed-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
folder="$scratch/folder"
printf '3101\n1\n2\n' >"$scratch/input"

# start NAME DELAY COMMAND...: one run in the folder, in the background, its status kept. Its
# answers come DELAY seconds late, so that a run of the program holds the database loaded a
# while, as a user's does: a run of the other build let in meanwhile would save in between, and
# one of the two splits would be lost.
start() {
  name=$1 delay=$2
  shift 2
  (cd "$folder" && (sleep "$delay"; cat "$scratch/input") | "$@" >"$scratch/runs/$name.out" 2>&1
    echo $? >"$scratch/runs/$name.status") &
}

# One round on a fresh folder.
round() {
  rm -rf "$folder" "$scratch/runs"
  mkdir "$folder" "$scratch/runs"
  printf '%s\n' 'company 101 code "ALFA" name "Alfa" first 1 span 1' \
    'session 1 label "11.03.97" wig 1' 'quote ALFA 1152921504606846976 - 0 1' >"$scratch/start.txt"
  "$linux/tools/moxdb" build "$scratch/start.txt" "$folder/MOX.DAT" >/dev/null

  began=$(date +%s)
  i=0
  while [ "$i" -lt "$each" ]; do
    delay=$(printf '0.%02d' $((i * 6 % 100)))
    start "linux-merkasto-$i" "$delay" "$linux/merkasto"
    start "wine-merkasto-$i" "$delay" wine "$windows/merkasto.exe"
    start "linux-moxdb-$i" 0 "$linux/tools/moxdb" split ALFA 1 2
    start "wine-moxdb-$i" 0 wine "$windows/tools/moxdb.exe" split ALFA 1 2
    i=$((i + 1))
  done
  wait

  # A run counts as made when it says it saved. Wine now and then fails to start one of many
  # processes started at once; such a run writes nothing at all, and is only noted.
  made=0 unstarted=0
  for status in "$scratch"/runs/*.status; do
    name=$(basename "$status" .status)
    out="$scratch/runs/$name.out"
    if [ "$(cat "$status")" = 0 ] &&
      tr -d '\r' <"$out" | grep -q -e "^Utworzony zostal nowy plik MOX.DAT" -e "podzielone przez 2"; then
      made=$((made + 1))
    elif [ ! -s "$out" ]; then
      echo "note: $name wrote nothing (status $(cat "$status")): Wine did not start it"
      unstarted=$((unstarted + 1))
    else
      echo "FAIL $name ended with status $(cat "$status") and did not say it saved:"
      cat "$out"
      failures=$((failures + 1))
    fi
  done
  if [ "$unstarted" -gt 2 ]; then
    echo "FAIL $unstarted runs did not start"
    failures=$((failures + 1))
  fi
  price=$("$linux/tools/moxdb" dump "$folder/MOX.DAT" | awk '$1 == "quote" { print $3 }')
  kept=$(awk -v price="$price" 'BEGIN { printf "%d", 60 - log(price) / log(2) + 0.5 }')
  echo "$made splits by $((2 * each)) Linux and $((2 * each)) Wine runs at once, $kept kept, in" \
    "$(($(date +%s) - began)) s"
  if [ "$kept" != "$made" ]; then
    echo "FAIL the database holds $kept splits (price $price), not the $made reported"
    failures=$((failures + 1))
  fi
}

r=0
while [ "$r" -lt "$rounds" ]; do
  round
  r=$((r + 1))
done
[ "$failures" -eq 0 ]
